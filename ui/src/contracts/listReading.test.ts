import { afterEach, describe, expect, it, vi } from "vitest";
import hiveList from "./fixtures/hive-list.json?raw";
import { HiveRecordSchema } from "./hives";
import { NotAListError, readList, readListOrNull } from "./listReading";

const from = { area: "hives", command: "hive_list" };
const stored = JSON.parse(hiveList) as Record<string, unknown>[];
const good = stored[0]!;
// Read with the member's default (null), which the answer itself does not hold.
const { current_task_id: _, ...withoutTask } = good;

afterEach(() => {
  vi.restoreAllMocks();
});

describe("readList", () => {
  it.each<[string, unknown[], number[], string[]]>([
    ["an answer whose rows all pass", [good, { ...withoutTask, id: "h2" }], [0, 1], []],
    ["an empty answer", [], [], []],
    [
      "rows refused for a too long name, a colour and a missing member",
      [{ ...good, id: "a", name: "x".repeat(101) }, { ...good, id: "b" }, { ...good, id: "c", color: "blue" }, { id: "d" }],
      [1],
      [
        '[hives] hive_list element 0 (id "a") left out:',
        '[hives] hive_list element 2 (id "c") left out:',
        '[hives] hive_list element 3 (id "d") left out:',
      ],
    ],
    ["rows that are no records", [null, 3, "h", good], [3], ["[hives] hive_list element 0 left out:", "[hives] hive_list element 1 left out:", "[hives] hive_list element 2 left out:"]],
  ])("keeps the valid rows of %s, in order, and logs each one left out", (_, answer, kept, logged) => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(readList(HiveRecordSchema, answer, from)).toEqual(kept.map((i) => HiveRecordSchema.parse(answer[i])));
    expect(log.mock.calls.map((call) => call[0])).toEqual(logged);
    for (const call of log.mock.calls) expect(call[1]).toHaveProperty("issues");
  });

  it.each([null, undefined, {}, "[]", { rows: [] }])("refuses an answer that is no list: %j", (answer) => {
    expect(() => readList(HiveRecordSchema, answer, from)).toThrow(new NotAListError("hive_list"));
    expect(() => readList(HiveRecordSchema, answer, from)).toThrow("hive_list: expected an array");
    expect(readListOrNull(HiveRecordSchema, answer, from)).toBeNull();
  });
});
