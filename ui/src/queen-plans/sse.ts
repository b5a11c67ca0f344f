// A reader of server-sent events: lines end at CR, LF or CR LF (also when a chunk ends
// between a CR and its LF), "field: value" lines build the event, a blank line delivers it.

export interface ServerSentEvent {
  event: string;
  data: string;
  id: string | null;
  retry: number | null;
}

export class SseParser {
  #pending = "";
  #afterCr = false;
  #data: string[] = [];
  #event = "";
  #id: string | null = null;
  #retry: number | null = null;
  readonly #deliver: (event: ServerSentEvent) => void;

  constructor(deliver: (event: ServerSentEvent) => void) {
    this.#deliver = deliver;
  }

  push(chunk: string): void {
    if (chunk === "") return;
    let i = this.#afterCr && chunk.charCodeAt(0) === 10 ? 1 : 0;
    this.#afterCr = false;
    let start = i;
    for (; i < chunk.length; i++) {
      const c = chunk.charCodeAt(i);
      if (c !== 10 && c !== 13) continue;
      this.#line(this.#pending + chunk.slice(start, i));
      this.#pending = "";
      if (c === 13) {
        if (i + 1 === chunk.length) this.#afterCr = true;
        else if (chunk.charCodeAt(i + 1) === 10) i++;
      }
      start = i + 1;
    }
    this.#pending += chunk.slice(start);
  }

  #line(line: string): void {
    if (line === "") {
      if (this.#data.length > 0 || this.#event !== "") {
        this.#deliver({ event: this.#event, data: this.#data.join("\n"), id: this.#id, retry: this.#retry });
      }
      this.#data = [];
      this.#event = "";
      return;
    }
    if (line.startsWith(":")) return;
    const colon = line.indexOf(":");
    const field = colon < 0 ? line : line.slice(0, colon);
    let value = colon < 0 ? "" : line.slice(colon + 1);
    if (value.startsWith(" ")) value = value.slice(1);
    switch (field) {
      case "data":
        this.#data.push(value);
        break;
      case "event":
        this.#event = value;
        break;
      case "id":
        if (!value.includes("\0")) this.#id = value;
        break;
      case "retry":
        if (/^\d+$/.test(value)) this.#retry = Number(value);
        break;
      default:
        break;
    }
  }
}
