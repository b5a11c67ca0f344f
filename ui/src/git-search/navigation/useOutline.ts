// One file's outline, loaded while a path is given and again whenever the file changes
// on disk (a change event of any watch that covers it).
import { useEffect, useState } from "react";
import type { OutlineResult } from "../../contracts/codeNav";
import { errorText } from "../../contracts/errorText";
import { hiveFilesApi, treeSitterClient } from "./navigationApi";

export interface OutlineState {
  outline: OutlineResult | null;
  loading: boolean;
  error: string | null;
}

const sameFile = (a: string, b: string) => a === b || a.replaceAll("\\", "/").toLowerCase() === b.replaceAll("\\", "/").toLowerCase();

export function useOutline(filePath: string | null): OutlineState {
  const [state, setState] = useState<OutlineState>({ outline: null, loading: false, error: null });

  useEffect(() => {
    if (filePath === null) {
      setState({ outline: null, loading: false, error: null });
      return;
    }
    let alive = true;
    const load = () => {
      setState((s) => ({ ...s, loading: true, error: null }));
      treeSitterClient.outline(filePath).then(
        (outline) => alive && setState({ outline, loading: false, error: null }),
        (error: unknown) => alive && setState({ outline: null, loading: false, error: errorText(error) }),
      );
    };
    load();
    let unlisten: (() => Promise<void>) | null = null;
    hiveFilesApi
      .onAnyChange((event) => {
        if (alive && sameFile(event.path, filePath)) load();
      })
      .then((stop) => {
        if (alive) unlisten = stop;
        else void stop().catch(() => {});
      })
      .catch(() => {});
    return () => {
      alive = false;
      void unlisten?.().catch(() => {});
    };
  }, [filePath]);

  return state;
}
