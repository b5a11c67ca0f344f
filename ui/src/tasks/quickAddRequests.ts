// A quick-add request is answered by one board: the first shown one that hears it. The
// command asks the boards on screen first and opens the Tasks pane only when none answered.

const answered = new WeakSet<object>();

/** Claims the request for the calling board; false when another board has it already. */
export function claimQuickAdd(request: object): boolean {
  if (answered.has(request)) return false;
  answered.add(request);
  return true;
}

export const quickAddAnswered = (request: object): boolean => answered.has(request);
