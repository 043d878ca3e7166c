// What each node is called, on screen and for a screen reader: its type's title and its own number
// ("Blur 2"), which it keeps while others come and go, so two alike are told apart.
import type { FusionNode } from "./graph_model";
import { nodeType } from "./node_types";

export const nodeName = (n: FusionNode): string => `${nodeType(n.type)?.title ?? n.type} ${n.number}`;
