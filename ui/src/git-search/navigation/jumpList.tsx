// Pieces the two jump dialogs (quick open, the symbol navigator) share: their frame, the
// keyboard selection over their rows, and highlighted text.
import * as Dialog from "@radix-ui/react-dialog";
import type { LucideIcon } from "lucide-react";
import { createContext, useContext, useEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from "react";

/** The text with the `ranges` (start and end offsets in pairs) wrapped in mark elements. */
export function HighlightedText({ text, ranges }: { text: string; ranges: readonly number[] }) {
  if (ranges.length < 2) return <>{text}</>;
  const parts: ReactNode[] = [];
  let at = 0;
  for (let i = 0; i + 1 < ranges.length; i += 2) {
    const start = Math.max(ranges[i]!, at);
    const end = Math.min(ranges[i + 1]!, text.length);
    if (end <= start) continue;
    if (start > at) parts.push(text.slice(at, start));
    parts.push(<mark key={start}>{text.slice(start, end)}</mark>);
    at = end;
  }
  if (at < text.length) parts.push(text.slice(at));
  return <>{parts}</>;
}

/**
 * The selected row of a list of `count` rows: moved by the arrow keys, Home and End,
 * kept within the rows when they shrink. `onEnter` gets the selected index and whether
 * Ctrl or Cmd was held.
 */
export function useRowSelection(count: number, onEnter: (index: number, withModifier: boolean) => void) {
  const [selected, setSelected] = useState(0);
  const current = count === 0 ? 0 : Math.min(selected, count - 1);
  useEffect(() => {
    if (selected !== current) setSelected(current);
  }, [selected, current]);

  const onKeyDown = (e: React.KeyboardEvent) => {
    const last = Math.max(count - 1, 0);
    const moves: Record<string, number> = {
      ArrowDown: Math.min(current + 1, last),
      ArrowUp: Math.max(current - 1, 0),
      Home: 0,
      End: last,
    };
    if (e.key in moves) {
      e.preventDefault();
      setSelected(moves[e.key]!);
    } else if (e.key === "Enter") {
      e.preventDefault();
      if (count > 0) onEnter(current, e.ctrlKey || e.metaKey);
    }
  };
  return { selected: current, setSelected, onKeyDown };
}

/**
 * Remembers the focused element while `open`, and gives the focus back when it closes,
 * unless what the dialog did moved it on (an editor that opened a file).
 */
export function useFocusReturn(open: boolean): void {
  const returnTo = useRef<Element | null>(null);
  useEffect(() => {
    if (!open) return;
    returnTo.current = document.activeElement;
    return () => {
      const el = returnTo.current;
      returnTo.current = null;
      if (!(el instanceof HTMLElement)) return;
      requestAnimationFrame(() => {
        const active = document.activeElement;
        if (el.isConnected && (active === null || active === document.body)) el.focus();
      });
    };
  }, [open]);
}

/**
 * Keeps the selected row of the list `listId` in view. Scrolled at the next frame, whose
 * layout it then uses: done as the rows are drawn, it would lay the page out once more
 * before the rows could show.
 */
export function useSelectedInView(listId: string, rowId: string | undefined): void {
  useEffect(() => {
    if (rowId === undefined) return;
    const frame = requestAnimationFrame(() => {
      // Test pages without layout have no scrolling.
      document.getElementById(rowId)?.scrollIntoView?.({ block: "nearest" });
    });
    return () => cancelAnimationFrame(frame);
  }, [listId, rowId]);
}

export interface JumpDialogProps {
  open: boolean;
  onClose: () => void;
  /** The dialog's accessible name, also its hidden title. */
  title: string;
  description: string;
  testId: string;
  icon: LucideIcon;
  /** The list the input controls, its selected row, and the input's own texts and events. */
  listId: string;
  selectedId: string | undefined;
  inputLabel: string;
  placeholder: string;
  value: string;
  onInput: (value: string) => void;
  onKeyDown: (e: React.KeyboardEvent) => void;
  /** Shown beside the input (progress). */
  beside?: ReactNode;
  /** The rows, or the text that stands for them. */
  children: ReactNode;
  hint: ReactNode;
}

/** What a jump dialog's body draws from: the dialog's props as of its last render, and its input. */
const JumpBodyContext = createContext<{ props: JumpDialogProps; inputRef: RefObject<HTMLInputElement> } | null>(null);

/**
 * The frame of a jump dialog: a modal panel with a filter input that keeps the focus, the
 * body and a hint row. The frame's components (its layers, focus trap and dismissal) are
 * the same elements from render to render while it stays open, so that a key or new rows
 * draw only the body again.
 */
export function JumpDialog(props: JumpDialogProps) {
  const inputRef = useRef<HTMLInputElement>(null);
  const onClose = useRef(props.onClose);
  onClose.current = props.onClose;
  const { open, title, description, testId } = props;
  const frame = useMemo(() => (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose.current()}>
      <Dialog.Portal>
        <Dialog.Overlay className="quick-open__overlay" />
        <Dialog.Content
          className="quick-open"
          aria-label={title}
          data-testid={testId}
          onOpenAutoFocus={(e) => {
            e.preventDefault();
            inputRef.current?.focus();
          }}
          onCloseAutoFocus={(e) => e.preventDefault()}
        >
          <Dialog.Title className="sr-only">{title}</Dialog.Title>
          <Dialog.Description className="sr-only">{description}</Dialog.Description>
          <JumpBody />
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  ), [open, title, description, testId]);
  return <JumpBodyContext.Provider value={{ props, inputRef }}>{frame}</JumpBodyContext.Provider>;
}

function JumpBody() {
  const { props, inputRef } = useContext(JumpBodyContext)!;
  const Icon = props.icon;
  return (
    <>
      <div className="quick-open__input-row">
        <Icon aria-hidden className="quick-open__search-icon" />
        <input
          ref={inputRef}
          className="quick-open__input"
          role="combobox"
          aria-expanded
          aria-controls={props.listId}
          aria-label={props.inputLabel}
          aria-activedescendant={props.selectedId}
          aria-autocomplete="none"
          autoComplete="off"
          spellCheck={false}
          placeholder={props.placeholder}
          value={props.value}
          onChange={(e) => props.onInput(e.target.value)}
          onKeyDown={props.onKeyDown}
        />
        {props.beside}
      </div>
      {props.children}
      <div className="quick-open__hint">{props.hint}</div>
    </>
  );
}
