// Find in a terminal's output: incremental forward search as the text changes, Enter for
// the next match, Shift+Enter for the previous, Escape to close.
import { ChevronDown, ChevronUp, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";

export interface TerminalSearch {
  findNext(term: string, incremental: boolean): boolean;
  findPrevious(term: string): boolean;
}

export function TerminalSearchBar({ search, onClose }: { search: TerminalSearch; onClose(): void }) {
  const [text, setText] = useState("");
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => input.current?.focus(), []);

  const next = () => text !== "" && search.findNext(text, false);
  const previous = () => text !== "" && search.findPrevious(text);

  return (
    <div
      role="search"
      className="absolute right-3 top-2 z-10 flex items-center gap-1 rounded-md border border-neutral-700 bg-neutral-900/95 px-2 py-1 shadow-lg"
    >
      <input
        ref={input}
        value={text}
        placeholder="Find in terminal"
        aria-label="Search terminal output"
        className="w-48 bg-transparent text-sm text-neutral-100 outline-none placeholder:text-neutral-500"
        onChange={(e) => {
          const value = e.target.value;
          setText(value);
          if (value !== "") search.findNext(value, true);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            if (e.shiftKey) previous();
            else next();
          } else if (e.key === "Escape") {
            e.preventDefault();
            onClose();
          }
        }}
      />
      <button type="button" aria-label="Previous match" title="Previous match" className="rounded p-1 text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100" onClick={previous}>
        <ChevronUp size={14} />
      </button>
      <button type="button" aria-label="Next match" title="Next match" className="rounded p-1 text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100" onClick={next}>
        <ChevronDown size={14} />
      </button>
      <button type="button" aria-label="Close search" title="Close search" className="rounded p-1 text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100" onClick={onClose}>
        <X size={14} />
      </button>
    </div>
  );
}
