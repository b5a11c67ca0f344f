// What a diff pane is asked to show, and how its entries are keyed.
import type { DiffSide } from "../../../contracts/git";

export type DiffLayout = "side-by-side" | "inline";
export const DEFAULT_LAYOUT: DiffLayout = "side-by-side";

export interface DiffParams {
  hiveId: string;
  root: string;
  file: string;
  oldPath: string | null;
  from: DiffSide;
  to: DiffSide;
  commitA?: string;
  commitB?: string;
}

export function diffKey(p: Pick<DiffParams, "root" | "file" | "from" | "to" | "commitA" | "commitB">): string {
  return p.commitA && p.commitB ? `${p.root}:${p.file}:${p.commitA}->${p.commitB}` : `${p.root}:${p.file}:${p.from}->${p.to}`;
}

/** True for diffs whose sides include the index: a change of the index changes them. */
export const involvesIndex = (p: Pick<DiffParams, "from" | "to" | "commitA" | "commitB">): boolean =>
  !(p.commitA && p.commitB) && (p.from === "index" || p.to === "index");
