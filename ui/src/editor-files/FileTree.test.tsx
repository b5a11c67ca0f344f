// The tree's first rows are drawn with the listing, before the list has measured its
// scroller (jsdom never lays anything out, so without that the list would draw none).
import { act, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeHost } from "../testing/fakeHost";
import { FileTree } from "./FileTree";
import { fileTreeStoreFor } from "./fileTreeStore";
import "../testing/resizeObserverStub";

afterEach(() => {
  delete window.__QUELLORN__;
});

describe("FileTree", () => {
  it("draws the first screen of rows of a big folder at once, and no more", async () => {
    const names = Array.from({ length: 500 }, (_, i) => `file-${String(i).padStart(3, "0")}.ts`);
    installFakeHost({
      fs_register_hive_root: ({ root }) => root,
      fs_read_dir: () => names.map((name) => ({ name, path: `/big/${name}`, kind: "file", size: 0, mtime: 1 })),
      fs_watch: () => null,
      fs_unwatch: () => true,
      file_tree_state_list: () => [],
    });
    const view = render(<FileTree hiveId="big" rootPath="/big" />);
    const rows = await screen.findAllByTestId("tree-row");
    expect(rows[0]!.dataset.path).toBe("/big/file-000.ts");
    expect(rows.length).toBeGreaterThan(10);
    expect(rows.length).toBeLessThan(names.length);

    // Fewer rows than the first screen: exactly those are drawn.
    act(() => fileTreeStoreFor("big").getState().setFilter("file-00"));
    await waitFor(() =>
      expect(screen.getAllByTestId("tree-row").map((r) => r.dataset.path)).toEqual(names.slice(0, 10).map((n) => `/big/${n}`)),
    );
    view.unmount();
  });
});
