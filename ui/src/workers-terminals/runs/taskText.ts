// What a planner task looks like to the agent in a worker terminal: the task file's text
// with the completion protocol, the line typed to point the agent at it, and the
// "DONE:" line the agent prints when it has finished.

export const TASKS_FOLDER = ".quellorn/tasks";

const COMPLETION_PROTOCOL = [
  "---",
  "COMPLETION PROTOCOL (follow exactly):",
  "- Do ALL the work this task requires, INCLUDING any verification, tests, builds, and fixes you decide to make. Take all the actions you intend to take first.",
  '- Do NOT announce completion early. ONLY when you are completely finished and will take NO further action, output — as your very FINAL line — a one-line summary that starts with "DONE:".',
  '- Never write a line starting with "DONE:" before you are truly finished; it is the signal that you are done and idle.',
].join("\n");

/** The planner's prompt without its trailing white space, a blank line, and the protocol. */
export function taskText(prompt: string): string {
  return `${prompt.trimEnd()}\n\n${COMPLETION_PROTOCOL}`;
}

export function taskFilePath(taskId: string): string {
  return `${TASKS_FOLDER}/${taskId}.md`;
}

/**
 * The line typed into the agent: a pointer to the task file, or the whole text as one
 * bracketed paste. The planner's text carries no control characters into the terminal:
 * a pasted text keeps its line breaks (as line feeds) and tabs, and nothing else, so it
 * cannot end the paste early and type keys of its own.
 */
export function instructionFor(taskId: string, fileWritten: boolean, text: string): string {
  if (fileWritten) {
    return `Your task is described in the file ${taskFilePath(taskId)} (relative to your current working directory). Read that file, then complete the task it describes, following its instructions exactly.`;
  }
  return `\x1b[200~${withoutControls(text.replace(/\r\n?/g, "\n"), { keepLineBreaks: true })}\x1b[201~`;
}

// CSI sequences (parameters, intermediates, final byte) and OSC strings up to BEL or ST.
const ESCAPES = /\x1b\[[0-?]*[ -/]*[@-~]|\x1b\][^\x07]*?(?:\x07|\x1b\\)/g;

export function withoutEscapes(text: string): string {
  return text.replace(ESCAPES, "");
}

/** Whether the output holds the sentinel: at a word boundary, "DONE:" in any case and a white-space character. */
export function hasSentinel(output: string): boolean {
  return /\bdone:\s/i.test(withoutEscapes(output));
}

// C0 controls but tab, DEL and C1 controls: what typed text must not carry, since the
// terminal acts on them (Enter, Ctrl+C, escape sequences, the end of a paste).
const CONTROL = /[\x00-\x08\x0a-\x1f\x7f-\x9f]/g;
const CONTROL_BUT_LINE_FEED = /[\x00-\x08\x0b-\x1f\x7f-\x9f]/g;

/** The text with its control characters removed (line feeds kept when asked). */
export function withoutControls(text: string, { keepLineBreaks = false } = {}): string {
  return text.replace(keepLineBreaks ? CONTROL_BUT_LINE_FEED : CONTROL, "");
}
