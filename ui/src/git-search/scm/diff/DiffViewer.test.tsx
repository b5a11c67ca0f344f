// An open diff keeps up with the file: also with a change made after its first read but
// before its watch of the folder was running, which no change event reports. A long diff
// draws its first screen of rows at once, before its list has measured itself.
import * as Tooltip from "@radix-ui/react-tooltip";
import { render, screen, waitFor } from "@testing-library/react";
import { VirtuosoMockContext } from "react-virtuoso";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { GitDiffFile } from "../../../contracts/git";
import { installFakeHost } from "../../../testing/fakeHost";
import { InlineBody, ROW_HEIGHT, SideBySideBody } from "./DiffBodies";
import { DiffViewer } from "./DiffViewer";
import { useDiffViewerStore } from "./diffViewerStore";
import "../../../testing/resizeObserverStub";

const diffOf = (added: string): GitDiffFile => ({
  new_path: "notes.txt", old_path: "notes.txt", status: "modified", binary: false,
  hunks: [{ old_start: 1, old_lines: 1, new_start: 1, new_lines: 2, header: "@@ -1 +1,2 @@\n", lines: [{ kind: "ctx", content: "kept\n" }, { kind: "add", content: `${added}\n` }] }],
});

beforeEach(() => useDiffViewerStore.setState({ entries: {}, layoutByHive: {} }));
afterEach(() => {
  delete window.__QUELLORN__;
});

describe("diff viewer", () => {
  it("reads the diff again once its watch runs, and again on a change of its file", async () => {
    let onDisk = "first";
    let watchRunning!: () => void;
    const host = installFakeHost({
      git_diff: () => ({ files: [diffOf(onDisk)] }),
      diff_prefs_get: () => null,
      fs_watch: () => new Promise<null>((resolve) => (watchRunning = () => resolve(null))),
      fs_unwatch: () => null,
    });
    const view = render(
      <Tooltip.Provider>
        <VirtuosoMockContext.Provider value={{ viewportHeight: 10 * ROW_HEIGHT, itemHeight: ROW_HEIGHT }}>
          <DiffViewer hiveId="h" root="/repo" file="notes.txt" oldPath={null} from="index" to="workdir" />
        </VirtuosoMockContext.Provider>
      </Tooltip.Provider>,
    );
    await screen.findByText("first");
    await waitFor(() => expect(host.callsOf("fs_watch")).toHaveLength(1));

    // Written while the watch is still starting: no event will ever tell of it.
    onDisk = "second";
    watchRunning();
    await screen.findByText("second");

    const handle = host.callsOf("fs_watch")[0]!.handle;
    onDisk = "third";
    host.emit("fs:change", { handle, path: "/repo/unrelated.txt", kind: "modify" });
    host.emit("fs:change", { handle, path: "/repo/notes.txt", kind: "modify" });
    await screen.findByText("third");
    expect(host.callsOf("git_diff")).toHaveLength(3);
    view.unmount();
  });
});

describe("diff bodies", () => {
  // jsdom lays nothing out, so a list that waited for its own size would draw no row here.
  it.each([
    ["inline", InlineBody, "[data-kind]"],
    ["side by side", SideBySideBody, ".diff-viewer__pair:not([data-hunk-header])"],
  ] as const)("%s draws the first screen of a 2,000-line diff at once, and no more", (_name, Body, lineRows) => {
    const lines = Array.from({ length: 2000 }, (_, i) => ({ kind: "add" as const, content: `line ${i}\n` }));
    const hunk = { old_start: 0, old_lines: 0, new_start: 1, new_lines: 2000, header: "@@ -0,0 +1,2000 @@\n", lines };
    const view = render(<Body path="big.txt" shown={[{ index: 0, hunk }]} buttons={{ actions: [], busyHunk: null, onAction() {} }} />);
    const drawn = view.container.querySelectorAll(lineRows);
    expect(drawn.length).toBeGreaterThan(10);
    expect(drawn.length).toBeLessThan(lines.length);
    expect(view.container.querySelector("[data-hunk-header]")).not.toBeNull();
    expect(drawn[0]!.textContent).toContain("line 0");
    view.unmount();
  });
});
