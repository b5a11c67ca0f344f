// The one place that turns whatever a failed call rejected with into the text a person
// reads: the backend's error payloads ({code, message?} or {kind, message?}, where the
// message may be a text, a size in bytes, the git time-out object or a nested payload),
// the plain texts of the shell and token commands, exceptions and refused schemas.
import { z } from "./zodSetup";

export const UNKNOWN_ERROR = "unknown error";

/** "not_a_repo" reads "not a repo". */
const words = (tag: string): string => tag.replaceAll("_", " ");

/** One schema issue as "member.path: rule". */
export function issueText(issue: z.core.$ZodIssue): string {
  return issue.path.length > 0 ? `${issue.path.map(String).join(".")}: ${issue.message}` : issue.message;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isGitTimeout(value: unknown): value is { command: string; elapsed_ms: number } {
  return isRecord(value) && typeof value.command === "string" && typeof value.elapsed_ms === "number";
}

function tagOf(payload: Record<string, unknown>): string | null {
  if (typeof payload.code === "string" && payload.code !== "") return payload.code;
  if (typeof payload.kind === "string" && payload.kind !== "") return payload.kind;
  return null;
}

function payloadText(payload: Record<string, unknown>, depth: number): string | null {
  const tag = tagOf(payload);
  const { message } = payload;
  if (typeof message === "string" && message.trim() !== "") return message;
  if (tag === null) return null;
  if (typeof message === "number") {
    return tag === "file_too_large" ? `file too large (${message} bytes)` : `${words(tag)}: ${message}`;
  }
  if (isGitTimeout(message)) return `${message.command} timed out after ${message.elapsed_ms} ms`;
  // A wrapped payload, such as a parse that failed on the sandbox's path check.
  if (isRecord(message) && depth < 4) {
    const inner = payloadText(message, depth + 1);
    if (inner !== null) return `${words(tag)}: ${inner}`;
  }
  return words(tag);
}

/**
 * The readable text of a failure. `fallback` is used when the value says nothing (null,
 * an empty text, an object with neither a message nor a code or kind).
 */
export function errorText(failure: unknown, fallback: string = UNKNOWN_ERROR): string {
  if (failure instanceof z.ZodError) {
    const shown = failure.issues.slice(0, 3).map(issueText).join("; ");
    const more = failure.issues.length > 3 ? ` (and ${failure.issues.length - 3} more)` : "";
    return shown === "" ? fallback : `unexpected answer: ${shown}${more}`;
  }
  if (failure instanceof Error) return failure.message.trim() !== "" ? failure.message : failure.name || fallback;
  if (typeof failure === "string") return failure.trim() !== "" ? failure : fallback;
  if (typeof failure === "number" || typeof failure === "boolean" || typeof failure === "bigint") return String(failure);
  if (isRecord(failure)) return payloadText(failure, 0) ?? fallback;
  return fallback;
}
