import { describe, expect, it } from "vitest";
import { relativeToRoot } from "./searchCommands";

describe("Find in Folder", () => {
  it.each([
    ["/home/ada/bees/src/lib", "/home/ada/bees", "src/lib"],
    ["/home/ada/bees/src", "/home/ada/bees/", "src"],
    ["/home/ada/bees", "/home/ada/bees", ""],
    ["/home/ada/beesknees/x", "/home/ada/bees", "/home/ada/beesknees/x"],
    ["C:\\bees\\src", "C:\\bees", "src"],
  ])("%s below %s", (path, root, relative) => {
    expect(relativeToRoot(path, root)).toBe(relative);
  });
});
