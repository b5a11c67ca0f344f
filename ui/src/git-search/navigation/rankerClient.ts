// The page's side of the ranking worker: sends the index once and then only what changed
// in it, and keeps one query being ranked and at most one waiting, a newer query
// replacing the one waiting.
import type { AheadRows } from "./fileRanker";
import type { FileMatch, RankInput } from "./fuzzyRanking";
import type { AheadReply, RankerMessage, RankerReply, RankerRequest } from "./rankerProtocol";

/** A worker, or one end of a channel. */
export interface RankerPort {
  postMessage(request: RankerRequest): void;
  onmessage: ((event: MessageEvent<RankerMessage>) => void) | null;
  onerror?: ((event: ErrorEvent) => void) | null;
}

interface Waiting {
  index: RankInput;
  query: string;
  recents: readonly string[];
  limit: number;
  resolve(matches: FileMatch[] | null): void;
  reject(error: Error): void;
}

export const RANK_MEASURE = "quick-open:rank";
/** Of each query, the part spent ranking in the worker (from its sending, that long). */
export const WORKER_MEASURE = "quick-open:rank:worker";
/** Of each query, from its sending to its ranking beginning, and from its ranking's end to its answer. */
export const THERE_MEASURE = "quick-open:rank:there";
export const BACK_MEASURE = "quick-open:rank:back";
const MEASURES_KEPT = 1000;

/** Sending changes is worth it while they are a small part of the index. */
const MAX_CHANGED_SHARE = 0.25;

/** `after` as `before` without the positions `removed`, then `after` from `appendedFrom` on; null when that is most of it. */
export function indexChange(before: readonly string[], after: readonly string[]): { removed: number[]; appendedFrom: number } | null {
  const removed: number[] = [];
  let j = 0;
  for (let i = 0; i < before.length; i++) {
    if (j < after.length && before[i] === after[j]) j++;
    else removed.push(i);
  }
  if (removed.length + after.length - j > MAX_CHANGED_SHARE * Math.max(before.length, after.length) + 16) return null;
  return { removed, appendedFrom: j };
}

export class RankerClient {
  private sent: { paths: readonly string[]; version: number } | null = null;
  private nextId = 1;
  private ranking: (Waiting & { id: number; posted: number }) | null = null;
  private measured = 0;
  private waiting: Waiting | null = null;
  private failure: Error | null = null;
  /** The rows the worker ranked ahead over the index last sent, and who waits for them. */
  private aheadRows: { paths: readonly string[]; rows: AheadRows } | null = null;
  private readonly aheadListeners = new Set<() => void>();

  constructor(private readonly port: RankerPort) {
    port.onmessage = (event) => (event.data.kind === "ahead" ? this.takeAhead(event.data) : this.answer(event.data));
    port.onerror = () => this.fail(new Error("the ranking worker failed"));
  }

  /** Sends the index, or what changed in it since it was last sent. */
  syncIndex(index: RankInput): void {
    if (this.failure || this.sent?.paths === index.paths) return;
    const version = (this.sent?.version ?? -1) + 1;
    const change = this.sent ? indexChange(this.sent.paths, index.paths) : null;
    if (change) {
      const { removed, appendedFrom } = change;
      this.port.postMessage({ kind: "change", version, removed, paths: index.paths.slice(appendedFrom), bases: index.bases.slice(appendedFrom) });
    } else {
      this.port.postMessage({ kind: "index", version, paths: index.paths as string[], bases: index.bases as string[] });
    }
    this.sent = { paths: index.paths, version };
  }

  /** The one-character queries' rows ranked ahead over the index of `paths`, when the worker has handed them over for it. */
  ahead(paths: readonly string[]): AheadRows | null {
    return this.aheadRows?.paths === paths ? this.aheadRows.rows : null;
  }

  /** Calls `listener` whenever rows ranked ahead arrive; gives what stops that. */
  onAhead(listener: () => void): () => void {
    this.aheadListeners.add(listener);
    return () => this.aheadListeners.delete(listener);
  }

  private takeAhead(reply: AheadReply): void {
    // Rows over an index since changed would put other files in the rows.
    if (this.sent?.version !== reply.version) return;
    const { queries, rows, ends } = reply;
    this.aheadRows = { paths: this.sent.paths, rows: { queries, rows, ends } };
    for (const listener of [...this.aheadListeners]) listener();
  }

  /** The `limit` best files for `query` over `index`; null when a newer query replaced it before its turn. */
  rank(index: RankInput, query: string, recents: readonly string[], limit: number): Promise<FileMatch[] | null> {
    return new Promise((resolve, reject) => {
      if (this.failure) return reject(this.failure);
      this.waiting?.resolve(null);
      this.waiting = { index, query, recents, limit, resolve, reject };
      this.next();
    });
  }

  private next(): void {
    if (this.ranking || !this.waiting || this.failure) return;
    const turn = this.waiting;
    this.waiting = null;
    this.syncIndex(turn.index);
    const id = this.nextId++;
    this.ranking = { ...turn, id, posted: performance.now() };
    this.port.postMessage({ kind: "rank", id, version: this.sent!.version, query: turn.query, recents: [...turn.recents], limit: turn.limit });
  }

  private answer(reply: RankerReply): void {
    const done = this.ranking;
    if (!done || reply.id !== done.id) return;
    this.ranking = null;
    // Read by the benchmark and the tests: a query from its sending to its answer, and
    // the worker's own part of that (the rest is the way there and back).
    if (++this.measured % MEASURES_KEPT === 0) {
      for (const name of [RANK_MEASURE, WORKER_MEASURE, THERE_MEASURE, BACK_MEASURE]) performance.clearMeasures(name);
    }
    const now = performance.now();
    performance.measure(RANK_MEASURE, { start: done.posted, end: now });
    performance.measure(WORKER_MEASURE, { start: done.posted, duration: reply.spent });
    // The two clocks agree to within their rounding: each part is kept within the whole.
    const began = Math.min(Math.max(reply.began - performance.timeOrigin, done.posted), now);
    const ended = Math.min(began + reply.spent, now);
    performance.measure(THERE_MEASURE, { start: done.posted, end: began });
    performance.measure(BACK_MEASURE, { start: ended, end: now });
    done.resolve(reply.matches);
    this.next();
  }

  private fail(error: Error): void {
    this.failure = error;
    this.ranking?.reject(error);
    this.waiting?.reject(error);
    this.ranking = null;
    this.waiting = null;
  }
}

/** The ranking worker, where the page can start one. */
export function startRankingWorker(): Worker | null {
  if (typeof Worker === "undefined") return null;
  try {
    return new Worker(new URL("./quickOpenRanking.worker.ts", import.meta.url), { type: "module" });
  } catch {
    return null;
  }
}
