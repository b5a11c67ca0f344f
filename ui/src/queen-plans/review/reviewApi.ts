// The backend command the review screens call: open a file of the hive at a line.
import { invoke } from "../../contracts/bridge";

export const reviewApi = {
  /** The editor opens `filePath` at `line` (1-based). */
  openAt: (filePath: string, line: number) => invoke("editor_open_at", { filePath, line }),
};
