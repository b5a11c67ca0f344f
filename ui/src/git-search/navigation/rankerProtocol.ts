// What the page and the ranking worker tell each other: the index (whole, or what changed
// in it since the version before) and the queries to rank over it.
import { FileRanker } from "./fileRanker";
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
export type RankerReply = { id: number; version: number; matches: FileMatch[]; spent: number; began: number };

/** The worker's side: keeps the index as the requests change it and answers each query. */
export class RankerServer {
  private paths: string[] = [];
  private bases: string[] = [];
  private version = -1;
  private readonly ranker = new FileRanker(true);
  private warm = false;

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
        if (request.version !== this.version) return { id: request.id, version: this.version, matches: [], spent: 0, began };
        const matches = this.ranker.rank(request.query, request.recents, request.limit);
        return { id: request.id, version: this.version, matches, spent: performance.now() - started, began };
      }
    }
    this.version = request.version;
    return null;
  }

  /**
   * What can wait for a quiet moment after an index arrives: packing its paths, the
   * first time warming the ranking up, then one step at a time ranking the first keys
   * ahead. True while steps are left: each is short, so a query waits for one at most.
   */
  idle(): boolean {
    this.ranker.packPaths();
    if (!this.warm && this.ranker.size > 0) {
      this.warm = true;
      this.ranker.warmUp();
      return true;
    }
    return this.ranker.rankAhead();
  }
}
