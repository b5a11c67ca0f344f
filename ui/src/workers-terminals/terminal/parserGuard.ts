// xterm.js parses output in a queue of written chunks. When anything throws while a
// chunk is parsed (one of its own sequence handlers, or a listener it calls from
// there, such as the one that sends a query's answer to the program), that chunk stays
// at the head of the queue and no further pass is ever scheduled: the terminal neither
// parses nor draws again, and nothing that was written after it is acknowledged, so
// the session stops reading its program too. The queue calls the parser in exactly one
// place; catching there costs the rest of the chunk that failed instead of the pane.
// That place is not public API, so it is found by shape in the pinned xterm.js version
// (parserGuard.test.ts checks it is still there) and left alone if it has changed.
import type { Terminal } from "@xterm/xterm";

type ParseAction = (data: string | Uint8Array, promiseResult?: boolean) => void | Promise<boolean>;

interface XtermInternals {
  _core?: {
    _writeBuffer?: { _action?: ParseAction };
    _inputHandler?: { _parser?: { reset?: () => void } };
  };
}

/** Keeps `term` parsing after a failure inside its parser; answers whether it could. */
export function keepParsingThroughFailures(term: Terminal, report: (error: unknown) => void): boolean {
  const core = (term as unknown as XtermInternals)._core;
  const queue = core?._writeBuffer;
  const parse = queue?._action;
  if (!queue || typeof parse !== "function") return false;
  queue._action = (data, promiseResult) => {
    try {
      return parse(data, promiseResult);
    } catch (error) {
      report(error);
      // The sequence that failed is dropped; the next chunk starts from plain text.
      try {
        core?._inputHandler?._parser?.reset?.();
      } catch (resetError) {
        report(resetError);
      }
      return undefined;
    }
  };
  return true;
}
