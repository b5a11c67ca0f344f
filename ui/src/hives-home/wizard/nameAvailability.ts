// Whether a hive name is free, asked 200 ms after the last keystroke; only the latest question counts.
import { useEffect, useRef, useState } from "react";
import { hivesApi } from "../hivesApi";

export const NAME_CHECK_DELAY_MS = 200;

export type NameState = { status: "none" } | { status: "checking" } | { status: "available" } | { status: "taken"; suggestion: string | null };

export function createNameChecker(ask: (name: string) => Promise<unknown>, report: (state: NameState) => void) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let latest = 0;
  return {
    update(name: string) {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      const mine = ++latest;
      const trimmed = name.trim();
      if (trimmed === "") return report({ status: "none" });
      report({ status: "checking" });
      timer = setTimeout(async () => {
        let state: NameState = { status: "available" };
        try {
          const answer = (await ask(trimmed)) as { available?: unknown; suggestion?: unknown } | null;
          if (answer && answer.available === false) {
            state = { status: "taken", suggestion: typeof answer.suggestion === "string" ? answer.suggestion : null };
          }
        } catch {
          // An unanswered check does not block the name; the launch itself still checks it.
        }
        if (mine === latest) report(state);
      }, NAME_CHECK_DELAY_MS);
    },
    cancel() {
      if (timer !== null) clearTimeout(timer);
      latest++;
    },
  };
}

export function useNameAvailability(name: string): NameState {
  const [state, setState] = useState<NameState>({ status: "none" });
  const checker = useRef<ReturnType<typeof createNameChecker> | null>(null);
  checker.current ??= createNameChecker(hivesApi.nameAvailable, setState);
  useEffect(() => {
    checker.current!.update(name);
  }, [name]);
  useEffect(() => () => checker.current?.cancel(), []);
  return state;
}
