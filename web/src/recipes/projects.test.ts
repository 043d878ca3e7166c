import { describe, expect, it } from "vitest";
import { safeFolderName } from "../presets/safe_folder_name";
import { projectFolders, projectLabel } from "./projects";

const entry = (subfolder: string) => ({ name: "a.png", subfolder, modified: 0, size: 1 });

describe("project folders", () => {
  it("takes each projects/<name> once, adds the current project and sorts by character code", () => {
    const entries = [
      "projects/Trip/shots",
      "projects/Trip",
      "projects/Big_Day",
      "projects//x",
      "projects/",
      "",
      "other/projects/Z",
    ];
    expect(projectFolders(entries.map(entry), "")).toEqual(["Big_Day", "Trip"]);
    expect(projectFolders(entries.map(entry), " ávila  trip ")).toEqual(["Big_Day", "Trip", "vila_trip"]);
    expect(projectFolders([], "!!!")).toEqual([]);
    expect(projectFolders([entry("projects/b"), entry("projects/B")], "a")).toEqual(["B", "a", "b"]);
  });

  it.each([
    [" My  Film! ", "My_Film"],
    ["Trip é", "Trip_"],
    ["x".repeat(70), "x".repeat(60)],
    ["%$#", ""],
  ])("folder of %j is %j", (text, folder) => expect(safeFolderName(text)).toBe(folder));

  it("labels a folder with blanks for its underscores", () => expect(projectLabel("Big_Day_2")).toBe("Big Day 2"));
});
