// The real emulator, not opened (parsing needs no layout): a sequence whose handler
// throws must not stop the terminal from parsing what follows.
import { Terminal } from "@xterm/xterm";
import { describe, expect, it, vi } from "vitest";
import { keepParsingThroughFailures } from "./parserGuard";

function written(term: Terminal, data: string): Promise<void> {
  return new Promise((resolve) => term.write(data, resolve));
}

function screenText(term: Terminal): string {
  const buffer = term.buffer.active;
  const lines: string[] = [];
  for (let i = 0; i < buffer.length; i++) lines.push(buffer.getLine(i)?.translateToString(true) ?? "");
  return lines.join("\n").trimEnd();
}

describe("keepParsingThroughFailures", () => {
  const failures: { name: string; install: (term: Terminal) => void; sequence: string }[] = [
    {
      name: "a control sequence handler",
      install: (term) => term.parser.registerCsiHandler({ final: "z" }, () => { throw new Error("csi failed"); }),
      sequence: "\x1b[3z",
    },
    {
      name: "an operating-system command handler",
      install: (term) => term.parser.registerOscHandler(777, () => { throw new Error("osc failed"); }),
      sequence: "\x1b]777;notify;x\x07",
    },
    {
      name: "a device-control string handler",
      install: (term) => term.parser.registerDcsHandler({ intermediates: "$", final: "q" }, () => { throw new Error("dcs failed"); }),
      sequence: "\x1bP$qm\x1b\\",
    },
  ];

  it.each(failures)("parses on after $name throws, and reports the failure", async ({ install, sequence }) => {
    const term = new Terminal({ cols: 40, rows: 5, allowProposedApi: true });
    const report = vi.fn();
    expect(keepParsingThroughFailures(term, report)).toBe(true);
    install(term);

    // Each write resolves through its callback: a queue stuck on the failed chunk would
    // call none of them, and the test would run out of time.
    await written(term, `before${sequence}`);
    await written(term, "\r\nafter one\r\n");
    await written(term, "after two");
    expect(screenText(term)).toBe("before\nafter one\nafter two");
    expect(report).toHaveBeenCalledTimes(1);
    expect(report.mock.calls[0]![0]).toBeInstanceOf(Error);
    term.dispose();
  });

  it("finds the parser of the xterm.js version the page is built with", () => {
    const term = new Terminal();
    expect(keepParsingThroughFailures(term, () => {})).toBe(true);
    term.dispose();
  });
});
