// What the page and the ranking worker tell each other: the index (whole, or what changed
// in it since the version before) and the queries to rank over it.
import { FileRanker, type AheadRows } from "./fileRanker";
import type { FileMatch } from "./fuzzyRanking";

export type RankerRequest =
  | { kind: "index"; version: number; paths: string[]; bases: string[] }
  /** `removed`: positions in the version before, ascending; then `paths` and `bases` are appended. */
  | { kind: "change"; version: number; removed: number[]; paths: string[]; bases: string[] }
  | { kind: "rank"; id: number; version: number; query: string; recents: string[]; limit: number };

/**
 * `spent`: the milliseconds the worker took to rank the query, from `began`, when its
 * ranking began (`performance.timeOrigin` plus `performance.now()`, a clock the page
 * shares, to tell the way there from the way back).
 */
export type RankerReply = { kind: "rank"; id: number; version: number; matches: FileMatch[]; spent: number; began: number };

/**
 * The rows of the one-character queries ranked ahead over index `version`, handed to the
 * page once they all are, so that the page answers a first key in the key's own task.
 */
export type AheadReply = { kind: "ahead"; version: number } & AheadRows;

export type RankerMessage = RankerReply | AheadReply;

/** How long the worker's quiet-time work runs before it lets a waiting query in. */
const QUIET_SLICE_MS = 4;

/** The worker's side: keeps the index as the requests change it and answers each query. */
export class RankerServer {
  private paths: string[] = [];
  private bases: string[] = [];
  private version = -1;
  private readonly ranker = new FileRanker(true);
  private warm = false;
  /** The version whose rows ranked ahead were handed over last. */
  private handedAhead = -1;

  handle(request: RankerRequest): RankerReply | null {
    switch (request.kind) {
      case "index":
        this.paths = request.paths;
        this.bases = request.bases;
        this.ranker.setIndex({ paths: this.paths, bases: this.bases });
        break;
      case "change": {
        if (request.version !== this.version + 1) return null;
        const gone = new Set(request.removed);
        const keep = (_: string, i: number) => !gone.has(i);
        this.paths = [...this.paths.filter(keep), ...request.paths];
        this.bases = [...this.bases.filter(keep), ...request.bases];
        this.ranker.changeIndex({ paths: this.paths, bases: this.bases }, request.removed);
        break;
      }
      case "rank": {
        // A query for another version than the one held is never sent; answering it would mislead.
        const started = performance.now();
        const began = performance.timeOrigin + started;
        if (request.version !== this.version) return { kind: "rank", id: request.id, version: this.version, matches: [], spent: 0, began };
        const matches = this.ranker.rank(request.query, request.recents, request.limit);
        return { kind: "rank", id: request.id, version: this.version, matches, spent: performance.now() - started, began };
      }
    }
    this.version = request.version;
    return null;
  }

  /**
   * What can wait for a quiet moment after an index arrives: packing its paths, the
   * first time warming the ranking up, then one step at a time ranking the first keys
   * ahead, readying the names the key after the last answer can match, and reading the
   * pairs of letters the names hold for second keys. Steps are short and taken for a few
   * milliseconds, so a query waits that long at most however fast the script runs. True
   * while steps are left.
   */
  idle(): boolean {
    const until = performance.now() + QUIET_SLICE_MS;
    let more: boolean;
    do more = this.step();
    while (more && performance.now() < until);
    return more;
  }

  private step(): boolean {
    this.ranker.packPaths();
    if (!this.warm && this.ranker.size > 0) {
      this.warm = true;
      this.ranker.warmUp();
      return true;
    }
    return this.ranker.rankAhead() || this.ranker.prepareOneMore() || this.ranker.preparePairs();
  }

  /** How many names the last query answered was matched against. */
  get lastLooked(): number {
    return this.ranker.lastLooked;
  }

  /** The rows ranked ahead over the index held, once they all are; each version's once. */
  takeAhead(): AheadReply | null {
    if (this.handedAhead === this.version) return null;
    const ahead = this.ranker.aheadRows();
    if (ahead === null) return null;
    this.handedAhead = this.version;
    return { kind: "ahead", version: this.version, ...ahead };
  }
}

/** The ranking worker's end: `self` in the worker, a channel's port in the tests. */
export interface RankerEnd {
  postMessage(message: RankerMessage): void;
  onmessage: ((event: MessageEvent<RankerRequest>) => void) | null;
}

/**
 * Serves the page at `end`: answers each query at once, and after an index arrives does
 * the quiet-time work a step per task, queries sent meanwhile coming between the steps;
 * once it has ranked the first keys ahead, hands their rows to the page.
 */
export function serveRanking(end: RankerEnd, server = new RankerServer()): void {
  let scheduled = false;
  const quietStep = () => {
    scheduled = false;
    if (server.idle()) return schedule();
    // About 17 KB: copied across.
    const ahead = server.takeAhead();
    if (ahead) end.postMessage(ahead);
  };
  const schedule = () => {
    if (scheduled) return;
    scheduled = true;
    setTimeout(quietStep, 0);
  };
  end.onmessage = (event) => {
    const reply = server.handle(event.data);
    if (reply) end.postMessage(reply);
    // After an answer too: its quiet moment readies the next key's narrowing.
    schedule();
  };
}
