// Committing what is staged, as the panel, its identity dialog and the palette do it.
import { gitErrorOf } from "../../contracts/git";
import { draftOf, useSourceControlStore } from "./sourceControlStore";

/** What a failure says to a person: its message, or its code when it has none. */
export function errorLine(error: unknown): string {
  const failure = gitErrorOf(error);
  return failure.message ?? failure.code;
}

export type CommitOutcome =
  | { kind: "committed"; shortId: string }
  | { kind: "no_signature" }
  | { kind: "failed"; text: string };

/** Commits the hive's draft (its message and sign-off choice) in `root`. */
export async function commitDraft(hiveId: string, root: string): Promise<CommitOutcome> {
  const store = useSourceControlStore.getState();
  const { message, signoff } = draftOf(store, hiveId);
  try {
    const id = await store.commit(hiveId, root, message, signoff);
    return { kind: "committed", shortId: id.slice(0, 7) };
  } catch (error) {
    if (gitErrorOf(error).code === "no_signature") return { kind: "no_signature" };
    return { kind: "failed", text: errorLine(error) };
  }
}
