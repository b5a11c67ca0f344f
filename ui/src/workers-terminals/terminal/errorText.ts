// The readable text of whatever a failed call rejected with: an exception, a plain text,
// or a backend error object such as {kind, message}.
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  if (typeof error === "object" && error !== null) {
    const { message, kind } = error as { message?: unknown; kind?: unknown };
    if (typeof message === "string" && message !== "") return message;
    if (typeof kind === "string") return kind;
  }
  return "unknown error";
}

/** Trims characters with the Unicode White_Space property, as the backend does. */
export function trimWhiteSpace(text: string): string {
  return text.replace(/^\p{White_Space}+|\p{White_Space}+$/gu, "");
}
