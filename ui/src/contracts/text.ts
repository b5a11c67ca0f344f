// Text lengths as the backend counts them: in Unicode code points, so an emoji is one
// character here too (a UTF-16 length would count it twice).
import { z } from "./zodSetup";

export const codePointLength = (text: string): number => [...text].length;

export function codePointText(min: number, max?: number) {
  return z.string().check(
    z.refine((s) => codePointLength(s) >= min, { message: `Too short: expected at least ${min} characters` }),
    z.refine((s) => max === undefined || codePointLength(s) <= max, { message: `Too long: expected at most ${max} characters` }),
  );
}

/** Trims characters with the Unicode White_Space property, as the backend does. */
export function trimWhiteSpace(text: string): string {
  return text.replace(/^\p{White_Space}+|\p{White_Space}+$/gu, "");
}
