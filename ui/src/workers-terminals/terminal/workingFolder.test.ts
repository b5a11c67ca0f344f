import { describe, expect, it } from "vitest";
import { resolveWorkingFolder } from "./workingFolder";

describe("a worker's working folder", () => {
  it.each<[string | null, string]>([
    [null, "/work/orchard"],
    ["   ", "/work/orchard"],
    ["api", "/work/orchard/api"],
    [" api/v2/ ", "/work/orchard/api/v2"],
    ["./api//v2/.", "/work/orchard/api/v2"],
    ["svc/../web", "/work/orchard/web"],
    ["/work/orchard/api", "/work/orchard/api"],
    ["/work/orchard", "/work/orchard"],
  ])("%j inside /work/orchard is %s", (folder, path) => {
    expect(resolveWorkingFolder("/work/orchard", folder)).toEqual({ ok: true, path });
  });

  it.each(["..", "../orchard-old", "api/../../etc", "/work/orchard-old/api", "/etc", "/"])("refuses %j, which lies outside", (folder) => {
    expect(resolveWorkingFolder("/work/orchard", folder)).toEqual({
      ok: false,
      error: `the working folder "${folder}" is outside the hive folder /work/orchard`,
    });
  });

  it("needs a hive folder to resolve against", () => {
    expect(resolveWorkingFolder(".", "api")).toMatchObject({ ok: false });
    expect(resolveWorkingFolder(".", "")).toEqual({ ok: true, path: "." });
  });
});
