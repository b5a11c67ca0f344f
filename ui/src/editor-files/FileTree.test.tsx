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

  it("says loading until the folder's first listing answers, then what it holds or why it could not be read", async () => {
    const answers: { resolve: (v: unknown) => void; reject: (e: unknown) => void }[] = [];
    installFakeHost({
      fs_register_hive_root: ({ root }) => root,
      fs_read_dir: () => new Promise((resolve, reject) => answers.push({ resolve, reject })),
      fs_watch: () => null,
      fs_unwatch: () => true,
      file_tree_state_list: () => [],
    });
    const empty = render(<FileTree hiveId="slow" rootPath="/slow" />);
    await waitFor(() => expect(answers).toHaveLength(1));
    expect(screen.getByText("Loading…")).toBeTruthy();
    expect(screen.queryByText("Empty folder")).toBeNull();
    await act(async () => answers[0]!.resolve([]));
    expect(await screen.findByText("Empty folder")).toBeTruthy();
    empty.unmount();

    const failed = render(<FileTree hiveId="gone" rootPath="/gone" />);
    await waitFor(() => expect(answers).toHaveLength(2));
    await act(async () => answers[1]!.reject({ code: "not_found", message: "no such folder: /gone" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Couldn't read the folder: no such folder: /gone");
    expect(screen.queryByText("Empty folder")).toBeNull();
    failed.unmount();
  });
});
