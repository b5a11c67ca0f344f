// An input the page's own schema refuses never reaches the backend: the caller gets an
// error that names the member and the rule, shown through its usual failure path.
import { issueText } from "../contracts/errorText";
import type { z } from "../contracts/zodSetup";

export class InputRefused extends Error {
  constructor(
    readonly command: string,
    readonly issues: readonly z.core.$ZodIssue[],
    what: string,
  ) {
    super(`${what} not sent — ${issues.map(issueText).join("; ")}`);
    this.name = "InputRefused";
  }
}

/** The input as the schema completes it, or an `InputRefused` naming `what` was refused. */
export function checkInput<S extends z.ZodType>(command: string, what: string, schema: S, value: unknown): z.output<S> {
  const parsed = schema.safeParse(value);
  if (!parsed.success) throw new InputRefused(command, parsed.error.issues, what);
  return parsed.data;
}
