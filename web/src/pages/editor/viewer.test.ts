import { describe, expect, it } from "vitest";
import { newProject } from "../../editor/project";
import { viewerFit, type ViewerBox } from "./viewer";

describe("viewerFit", () => {
  it.each<[string, [number, number], ViewerBox, [number, number], [number, number]]>([
    ["a wide box fits the height", [1920, 1080], { width: 900, height: 301, ratio: 1 }, [535.1, 301], [535, 301]],
    ["a tall box fits the width", [1920, 1080], { width: 534, height: 600, ratio: 1 }, [534, 300.4], [534, 300]],
    [
      "a dense screen draws more pixels",
      [1920, 1080],
      { width: 534, height: 301, ratio: 2 },
      [534, 300.4],
      [1068, 601],
    ],
    ["a small frame is not enlarged", [640, 360], { width: 1600, height: 900, ratio: 1 }, [640, 360], [640, 360]],
    ["nor drawn past its size", [640, 360], { width: 400, height: 900, ratio: 2 }, [400, 225], [640, 360]],
    ["a portrait frame", [1080, 1920], { width: 800, height: 400, ratio: 1 }, [225, 400], [225, 400]],
  ])("%s", (_, [width, height], box, shown, pixels) => {
    const fit = viewerFit({ ...newProject(), width, height }, box);
    expect(fit.shown[0]).toBeCloseTo(shown[0], 1);
    expect(fit.shown[1]).toBeCloseTo(shown[1], 1);
    expect(fit.pixels).toEqual(pixels);
  });
});
