// The clone field's check and the folder name a clone will get.
import { GitUrlSchema } from "../../contracts/git";

/** The message for a typed address the clone would refuse; an empty field is not an error yet. */
export function gitUrlError(text: string): string | null {
  const url = text.trim();
  if (url === "") return null;
  const checked = GitUrlSchema.safeParse(url);
  return checked.success ? null : (checked.error.issues[0]?.message ?? "Not a valid Git URL");
}

export function repoNameOf(text: string): string | null {
  const url = text.trim();
  if (url === "" || gitUrlError(url) !== null) return null;
  const last = url.split(/[/:]/).pop() ?? "";
  const name = last.endsWith(".git") ? last.slice(0, -4) : last;
  if (name === "" || name.includes("\\") || name.includes("\0")) return null;
  return name;
}

export function formatBytes(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / 1048576).toFixed(1)} MB`;
}
