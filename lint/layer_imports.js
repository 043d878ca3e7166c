// The interface's layer table as a lint rule: every source under web/src belongs to a unit of a listed
// layer (a folder, a file, or each folder below one) and imports only its own unit or the layers its layer
// names; the units of one layer do not import each other unless the layer names itself. Anything the
// table does not list is refused.
import path from "node:path";

const SOURCE_ROOT = "web/src/";

/** The unit a path under web/src belongs to, or null when the table does not list it. */
function unitOf(table, rel) {
  for (const layer of table) {
    for (const unit of layer.units) {
      if (unit.endsWith("/*/")) {
        const parent = unit.slice(0, -2);
        const rest = rel.startsWith(parent) ? rel.slice(parent.length) : null;
        if (rest !== null && rest.includes("/")) return { layer, unit: parent + rest.split("/")[0] };
      } else if (unit.endsWith("/") ? rel.startsWith(unit) : rel === unit) {
        return { layer, unit };
      }
    }
  }
  return null;
}

const sourcePath = (absolute, root) => {
  const rel = path.relative(root, absolute).split(path.sep).join("/");
  return rel.startsWith(SOURCE_ROOT) ? rel.slice(SOURCE_ROOT.length) : null;
};

export const layerImports = {
  meta: {
    type: "problem",
    docs: { description: "Imports follow the interface's layer table (docs/architecture.md)." },
    schema: [{ type: "object", properties: { layers: { type: "array" } }, required: ["layers"] }],
    messages: {
      unlisted: "{{file}} is in no layer of the table; add its folder to eslint.config.js and docs/architecture.md.",
      upward: "{{from}} ({{fromLayer}}) may not import {{to}} ({{toLayer}}); it imports {{allowed}}.",
      sibling: "{{from}} may not import {{to}}: two {{layer}} meet through a layer below them.",
      unlistedTarget: "{{to}} is in no layer of the table.",
    },
  },
  create(context) {
    const table = context.options[0].layers.map((layer) => ({
      ...layer,
      imports: layer.imports.split(" ").filter(Boolean),
    }));
    const from = sourcePath(context.filename, context.cwd);
    if (from === null) return {};
    const here = unitOf(table, from);
    if (!here) {
      return {
        Program(node) {
          context.report({ node, messageId: "unlisted", data: { file: from } });
        },
      };
    }
    const check = (source) => {
      if (!source || typeof source.value !== "string" || !source.value.startsWith(".")) return;
      const target = path.resolve(path.dirname(context.filename), source.value);
      // A style sheet carries no code; start-up imports each page's sheet in cascade order.
      if (path.extname(target) === ".css") return;
      const to = sourcePath(path.extname(target) === "" ? `${target}.ts` : target, context.cwd);
      if (to === null) return;
      const there = unitOf(table, to);
      if (!there) {
        context.report({ node: source, messageId: "unlistedTarget", data: { to } });
      } else if (there.unit === here.unit || here.layer.imports.includes(there.layer.name)) {
        return;
      } else if (there.layer === here.layer) {
        context.report({ node: source, messageId: "sibling", data: { from, to, layer: here.layer.name } });
      } else {
        const allowed = here.layer.imports.length === 0 ? "nothing" : here.layer.imports.join(", ");
        context.report({
          node: source,
          messageId: "upward",
          data: { from, fromLayer: here.layer.name, to, toLayer: there.layer.name, allowed },
        });
      }
    };
    return {
      ImportDeclaration: (node) => check(node.source),
      ExportNamedDeclaration: (node) => check(node.source),
      ExportAllDeclaration: (node) => check(node.source),
      ImportExpression: (node) => check(node.source),
    };
  },
};
