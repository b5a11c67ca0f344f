// An open diff keeps up with the file: also with a change made after its first read but
// before its watch of the folder was running, which no change event reports.
import * as Tooltip from "@radix-ui/react-tooltip";
import { render, screen, waitFor } from "@testing-library/react";
import { VirtuosoMockContext } from "react-virtuoso";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { GitDiffFile } from "../../../contracts/git";
import { installFakeHost } from "../../../testing/fakeHost";
import { ROW_HEIGHT } from "./DiffBodies";
import { DiffViewer } from "./DiffViewer";
import { useDiffViewerStore } from "./diffViewerStore";

// The list watches its scroller's size, which jsdom never changes.
window.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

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
