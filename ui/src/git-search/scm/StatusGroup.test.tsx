// The panel's rows show the same file-type icons as the file tree, and of a long group only
// the rows on screen are drawn, with the rest counted below.
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { VirtuosoMockContext } from "react-virtuoso";
import { describe, expect, it } from "vitest";
import { fileIcon } from "../../editor-files/fileIcons";
import type { GitStatusEntry } from "../../contracts/git";
import { STATUS_ROW_HEIGHT, StatusGroup } from "./StatusGroup";
import { statusGroups } from "./statusGroups";

const handlers = { open() {}, stage() {}, unstage() {}, discard() {} };

// The list watches its scroller's size, which jsdom never changes.
window.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

// jsdom lays nothing out: the list is told how high the screen and each row are.
const onScreen = (rows: number, children: ReactNode) => (
  <VirtuosoMockContext.Provider value={{ viewportHeight: rows * STATUS_ROW_HEIGHT, itemHeight: STATUS_ROW_HEIGHT }}>{children}</VirtuosoMockContext.Provider>
);

describe("status rows", () => {
  it("carry the file tree's icon for each file's extension", () => {
    const entries: GitStatusEntry[] = [
      { path: "src/main.rs", status: "modified" },
      { path: "config/app.json", status: "added" },
      { path: "run.sh", status: "renamed", old_path: "start.sh" },
      { path: "notes", status: "deleted" },
    ];
    const view = render(
      onScreen(
        10,
        <StatusGroup group={{ kind: "changes", title: "Changes", entries, shown: entries, hidden: 0 }} handlers={handlers} onGroupAction={() => {}} scroller={document.body} />,
      ),
    );
    const icons = entries.map((e) => view.container.querySelector(`li[data-path="${e.path}"] [data-icon]`)?.getAttribute("data-icon"));
    expect(icons).toEqual(entries.map((e) => fileIcon(e.path).displayName));
    expect(new Set(icons).size).toBe(entries.length);
  });

  it("draws the rows it is told to draw at once before its list has measured anything", () => {
    const changes: GitStatusEntry[] = Array.from({ length: 250 }, (_, i) => ({ path: `src/f${i}.ts`, status: "modified" }));
    const [group] = statusGroups({ changes, staged: [], untracked: [] });
    // No layout at all: only the rows drawn with the group are there.
    const view = render(<StatusGroup group={{ ...group!, firstRows: 7 }} handlers={handlers} onGroupAction={() => {}} scroller={document.body} />);
    const drawn = [...view.container.querySelectorAll("li[data-path]")].map((li) => li.getAttribute("data-path"));
    expect(drawn).toEqual(changes.slice(0, 7).map((e) => e.path));
  });

  it("draws only the rows on screen of a long group, and counts those past the group's limit", () => {
    const changes: GitStatusEntry[] = Array.from({ length: 250 }, (_, i) => ({ path: `src/f${i}.ts`, status: "modified" }));
    const [group] = statusGroups({ changes, staged: [], untracked: [] });
    const view = render(onScreen(10, <StatusGroup group={group!} handlers={handlers} onGroupAction={() => {}} scroller={document.body} />));
    const drawn = [...view.container.querySelectorAll("li[data-path]")].map((li) => li.getAttribute("data-path"));
    expect(drawn.length).toBeGreaterThanOrEqual(10);
    expect(drawn.length).toBeLessThan(50);
    expect(drawn.slice(0, 10)).toEqual(changes.slice(0, 10).map((e) => e.path));
    expect(view.container.querySelector("[data-count]")?.textContent).toBe("250");
    expect(view.container.querySelector("[data-overflow]")?.textContent).toBe("+50 more — collapse some folders first");
  });
});
