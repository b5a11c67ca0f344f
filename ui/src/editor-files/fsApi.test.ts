// The file service client against a fake host: the arguments it sends, the answers it
// refuses, and change events reaching only the watch whose handle they carry.
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../testing/fakeHost";
import { fsClient } from "./fsApi";

afterEach(() => {
  delete window.__QUELLORN__;
});

describe("fsClient", () => {
  it.each([
    ["readDir without options", () => fsClient.readDir("/h"), "fs_read_dir", { path: "/h", opts: { include_hidden: false } }],
    ["readDir with hidden entries", () => fsClient.readDir("/h", { includeHidden: true }), "fs_read_dir", { path: "/h", opts: { include_hidden: true } }],
    ["readDirRecursive", () => fsClient.readDirRecursive("/h"), "fs_read_dir_recursive", { root: "/h", ignoreGitignore: false }],
    ["createDir", () => fsClient.createDir("/h/d"), "fs_create_dir", { path: "/h/d", recursive: false }],
    ["rename", () => fsClient.rename("/h/a", "/h/b"), "fs_rename", { from: "/h/a", to: "/h/b" }],
    ["delete", () => fsClient.delete("/h/a"), "fs_delete", { path: "/h/a" }],
    ["writeFile", () => fsClient.writeFile("/h/a", "x\r\n"), "fs_write_file", { path: "/h/a", content: "x\r\n" }],
  ])("%s sends its command with the defaults filled in", async (_, call, command, args) => {
    const host = installFakeHost({ [command]: () => (command.startsWith("fs_read_dir") ? [] : null) });
    await call();
    expect(host.calls).toEqual([{ name: command, args }]);
  });

  it("refuses listing answers that are not lists and leaves out entries of unknown kinds", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const file = { name: "a.ts", path: "/h/a.ts", kind: "file", size: 3, mtime: 1 };
    const host = installFakeHost({ fs_read_dir: () => ({ entries: [] }) });
    await expect(fsClient.readDir("/h")).rejects.toThrow("fs_read_dir: expected an array");
    host.handlers.fs_read_dir = () => [{ name: "s", path: "/h/s", kind: "socket" }, file];
    await expect(fsClient.readDir("/h")).resolves.toEqual([file]);
    expect(log).toHaveBeenCalledWith("[files] fs_read_dir element 0 left out:", expect.anything());
  });

  it("rejects with the command's own failure payload", async () => {
    installFakeHost({ fs_read_file: () => { throw { code: "invalid_utf8" }; } });
    await expect(fsClient.readFile("/h/bin")).rejects.toEqual({ code: "invalid_utf8" });
  });

  it("hands each watch only its own handle's well-formed events, and stops one without the other", async () => {
    const host = installFakeHost({ fs_watch: () => null, fs_unwatch: () => true });
    const seenA: unknown[] = [];
    const seenB: unknown[] = [];
    const stopA = await fsClient.watch("a", "/h", (e) => seenA.push(e));
    await fsClient.watch("b", "/h", (e) => seenB.push(e));
    host.emit("fs:change", { handle: "a", path: "/h/x", kind: "create" });
    host.emit("fs:change", { handle: "b", path: "/h/y", kind: "remove" });
    host.emit("fs:change", { handle: "a", path: "/h/z" });
    host.emit("fs:change", { handle: "a", path: "/h/z", kind: "burst" });
    expect(seenA).toEqual([{ handle: "a", path: "/h/x", kind: "create" }]);
    expect(seenB).toEqual([{ handle: "b", path: "/h/y", kind: "remove" }]);

    await stopA();
    expect(host.listenerCount("fs:change")).toBe(1);
    expect(host.callsOf("fs_unwatch")).toEqual([{ handle: "a" }]);
    host.emit("fs:change", { handle: "a", path: "/h/late", kind: "create" });
    host.emit("fs:change", { handle: "b", path: "/h/still", kind: "modify" });
    expect(seenA).toHaveLength(1);
    expect(seenB).toHaveLength(2);
  });

  it("subscribes nothing when the backend refuses the watch", async () => {
    const host = installFakeHost({ fs_watch: () => { throw { code: "path_escape" }; } });
    await expect(fsClient.watch("a", "/etc", () => {})).rejects.toEqual({ code: "path_escape" });
    expect(host.listenerCount("fs:change")).toBe(0);
  });
});
