import { afterEach, describe, expect, it } from "vitest";
import gitLogText from "../contracts/fixtures/git-log.json?raw";
import gitStatusText from "../contracts/fixtures/git-status.json?raw";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { gitContextOf } from "./submitRequest";

// The backend's git commands see only folders registered as a hive's root, as after a
// restart, when no pane of the hive has registered its folder yet.
function gitOnlyInRegisteredRoots(repos: Record<string, string | null>): FakeHost {
  const registered = new Set<string>();
  const inRoot = <T>(root: unknown, answer: () => T) => {
    if (!registered.has(String(root))) throw { code: "ACCESS_DENIED", message: "outside every hive root" };
    return answer();
  };
  return installFakeHost({
    fs_register_hive_root: ({ root }) => {
      registered.add(String(root));
      return root;
    },
    git_is_repo: ({ root }) => registered.has(String(root)) && String(root) in repos,
    git_branch_current: ({ root }) => inRoot(root, () => repos[String(root)]),
    git_log: ({ root }) => inRoot(root, () => JSON.parse(gitLogText)),
    git_status: ({ root }) => inRoot(root, () => JSON.parse(gitStatusText)),
  });
}

describe("the git context sent with a request", () => {
  afterEach(() => {
    delete window.__QUELLORN__;
  });

  it("describes the hive's repository though no pane registered its folder", async () => {
    const host = gitOnlyInRegisteredRoots({ "/p/h1": "trunk" });
    expect(await gitContextOf("h1", "/p/h1")).toEqual({
      branch: "trunk",
      head_sha: "9fceb02d0ae598e95dc970b74767f19372d61af8",
      recent_commits: ["Merge branch 'x'", "First commit"],
      changed_files: ["src/a.ts", "src/conflict.ts", "src/new name.ts", "gone.ts", "notes.md"],
    });
    expect(host.callsOf("fs_register_hive_root")).toEqual([{ hiveId: "h1", root: "/p/h1" }]);
  });

  it.each<{ case: string; repos: Record<string, string | null>; path: string }>([
    { case: "a folder that is no repository", repos: {}, path: "/p/h1" },
    { case: "a detached HEAD", repos: { "/p/h1": null }, path: "/p/h1" },
    { case: "a hive without a folder", repos: { "": "trunk" }, path: "" },
  ])("is left out for $case", async ({ repos, path }) => {
    gitOnlyInRegisteredRoots(repos);
    expect(await gitContextOf("h1", path)).toBeNull();
  });
});
