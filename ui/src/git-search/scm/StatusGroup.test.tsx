// The panel's rows show the same file-type icons as the file tree.
import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { fileIcon } from "../../editor-files/fileIcons";
import type { GitStatusEntry } from "../../contracts/git";
import { StatusGroup } from "./StatusGroup";

describe("status rows", () => {
  it("carry the file tree's icon for each file's extension", () => {
    const entries: GitStatusEntry[] = [
      { path: "src/main.rs", status: "modified" },
      { path: "config/app.json", status: "added" },
      { path: "run.sh", status: "renamed", old_path: "start.sh" },
      { path: "notes", status: "deleted" },
    ];
    const handlers = { open() {}, stage() {}, unstage() {}, discard() {} };
    const view = render(
      <StatusGroup group={{ kind: "changes", title: "Changes", entries, shown: entries, hidden: 0 }} handlers={handlers} onGroupAction={() => {}} />,
    );
    const icons = entries.map((e) => view.container.querySelector(`li[data-path="${e.path}"] [data-icon]`)?.getAttribute("data-icon"));
    expect(icons).toEqual(entries.map((e) => fileIcon(e.path).displayName));
    expect(new Set(icons).size).toBe(entries.length);
  });
});
