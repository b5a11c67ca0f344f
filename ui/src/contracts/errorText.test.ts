import { describe, expect, it } from "vitest";
import fsErrors from "./fixtures/fs-errors.json?raw";
import gitErrors from "./fixtures/git-errors.json?raw";
import tsErrors from "./fixtures/ts-errors.json?raw";
import { WorkerSlotSchema } from "./workers";
import { errorText } from "./errorText";

// The payloads as the backend's own writers produce them, in catalogue order.
describe.each([
  [
    "file commands",
    fsErrors,
    [
      "empty path", "path escape", "no hive root", "not found", "already exists", "file too large (10485761 bytes)",
      "invalid utf8", "watch handle not found", "no trash can", "too many watches", "Permission denied",
    ],
  ],
  [
    "git commands",
    gitErrors,
    [
      "not a repo", "path escape", "no signature", "merge in progress", "conflict", "not implemented",
      "empty commit message", "index locked", "git fetch timed out after 30000 ms",
    ],
  ],
  [
    "code navigation",
    tsErrors,
    ["sandbox: path escape", "Permission denied", "invalid utf8", "no grammar for .zz", "parse failed", "bad capture @x"],
  ],
])("the failures of the %s", (_, text, expected) => {
  it("read as their message, else their code in words", () => {
    expect((JSON.parse(text) as unknown[]).map((payload) => errorText(payload))).toEqual(expected);
  });
});

const refusedSlot = WorkerSlotSchema.safeParse({ slot_id: 4, slot_index: 0, hive_id: "h", cli_id: "claude" }).error;

describe("errorText", () => {
  it.each<[string, unknown, string]>([
    ["a terminal failure", { kind: "limit_exceeded", message: "limit exceeded: max 32" }, "limit exceeded: max 32"],
    ["a database failure", { kind: "sqlite", message: "database is locked" }, "database is locked"],
    ["a kind whose message is empty", { kind: "db", message: "" }, "db"],
    ["a clone failure without data", { code: "no_home_dir" }, "no home dir"],
    ["a record with a message only", { message: "service said no" }, "service said no"],
    ["a plain text of the shell commands", "reveal failed: no such file", "reveal failed: no such file"],
    ["an exception", new Error("boom"), "boom"],
    ["an exception without a message", new TypeError(""), "TypeError"],
    ["a number", 42, "42"],
    ["a schema refusal", refusedSlot, "unexpected answer: slot_id: Invalid input: expected string, received number"],
    ["an empty text", "  ", "unknown error"],
    ["null", null, "unknown error"],
    ["undefined", undefined, "unknown error"],
    ["a record that says nothing", { code: 7, message: ["x"] }, "unknown error"],
    ["a list", ["not", "a", "payload"], "unknown error"],
  ])("reads %s", (_, failure, text) => {
    expect(errorText(failure)).toBe(text);
  });

  it("uses the caller's fallback only when the failure says nothing", () => {
    expect(errorText(null, "Command failed")).toBe("Command failed");
    expect(errorText({ code: "auth" }, "Command failed")).toBe("auth");
  });

  it("names how many more issues a long schema refusal has", () => {
    const refused = WorkerSlotSchema.safeParse({}).error;
    expect(refused?.issues.length).toBeGreaterThan(3);
    expect(errorText(refused)).toMatch(/^unexpected answer: slot_id: .*; slot_index: .*; hive_id: .* \(and \d+ more\)$/);
  });
});
