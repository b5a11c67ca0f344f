// The tree's filter box: the rows follow what is typed once typing pauses, so that a
// large tree is not walked again at every key.
import { useEffect, useState } from "react";
import type { FileTreeStore } from "./fileTreeStore";

export const FILTER_DELAY_MS = 120;

export function FilterBox({ store }: { store: FileTreeStore }) {
  const [text, setText] = useState(() => store.getState().filter);
  useEffect(() => {
    const timer = setTimeout(() => store.getState().setFilter(text), FILTER_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text, store]);
  return (
    <div className="file-tree__search">
      <input
        className="file-tree__search-input"
        placeholder="Filter files…"
        aria-label="Filter files"
        value={text}
        spellCheck={false}
        onChange={(e) => setText(e.target.value)}
      />
    </div>
  );
}
