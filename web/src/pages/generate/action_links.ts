// The Generate page's action links wired to their controls: Describe image, Match style, the prompt history.
import { need } from "../../ui/el";
import { describeImage } from "./describe_image";
import { generateState } from "./generate_state";
import { wireMatchStyle } from "./match_style";
import { wirePromptHistory } from "./prompt_history_view";
import { togglePromptTerm } from "./shot_builder";
import { promptHasTerm } from "./shot_terms";

export function wireGenerateActions(): void {
  need("describe").addEventListener("click", () => void describeImage(generateState.sourceFile));
  wireMatchStyle({
    has: (term) => promptHasTerm(need<HTMLTextAreaElement>("prompt").value, term),
    add: togglePromptTerm,
  });
  wirePromptHistory();
}
