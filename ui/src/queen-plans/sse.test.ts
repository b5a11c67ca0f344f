import { describe, expect, it } from "vitest";
import { SseParser, type ServerSentEvent } from "./sse";

function parse(chunks: string[]): ServerSentEvent[] {
  const events: ServerSentEvent[] = [];
  const parser = new SseParser((e) => events.push(e));
  for (const chunk of chunks) parser.push(chunk);
  return events;
}

describe("the server-sent event reader", () => {
  it.each([
    ["one event", ["id: 1\ndata: {\"a\":1}\n\n"], [{ event: "", data: '{"a":1}', id: "1", retry: null }]],
    ["lines split across chunks", ["id: 7\nda", "ta: x", "y\n", "\n"], [{ event: "", data: "xy", id: "7", retry: null }]],
    ["CR LF split between chunks", ["data: a\r", "\n\r", "\ndata: b\r\n\r\n"], [
      { event: "", data: "a", id: null, retry: null },
      { event: "", data: "b", id: null, retry: null },
    ]],
    ["bare CR line ends", ["data: a\rdata: b\r\r"], [{ event: "", data: "a\nb", id: null, retry: null }]],
    ["several data lines, a named event, a comment and retry", [": hello\nevent: tick\nretry: 3000\ndata:first\ndata: second\n\n"], [
      { event: "tick", data: "first\nsecond", id: null, retry: 3000 },
    ]],
    ["the id carries over to later events", ["id: 3\ndata: a\n\ndata: b\n\n"], [
      { event: "", data: "a", id: "3", retry: null },
      { event: "", data: "b", id: "3", retry: null },
    ]],
    ["an unfinished event is not delivered", ["data: a\n"], []],
    ["a blank event is not delivered", ["\n\n\n"], []],
  ])("%s", (_name, chunks, expected) => {
    expect(parse(chunks)).toEqual(expected);
  });
});
