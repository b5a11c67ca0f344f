// Where the user tells the planner what to build: a growing text area sent with Ctrl+Enter
// (Cmd+Enter on a Mac).
import { useLayoutEffect, useRef, useState } from "react";
import { platformShortcut } from "../../shell/commands/shortcutDisplay";
import { useToast } from "../../shell/toast/Toaster";
import { fieldClass, smallButton } from "../planUi";
import { submitSpec } from "../submitRequest";
import { inputHeight, MENTION_NOTE, submitFailureToast, typedMention } from "./feedText";

// The hint names the key this keyboard has.
const SEND_HINT = `${platformShortcut("Cmd+Enter").replace("↵", "Enter")} to send · Enter for newline`;

export function SpecInput() {
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const [mention, setMention] = useState(false);
  const area = useRef<HTMLTextAreaElement>(null);
  const { toast } = useToast();

  // Grows with its content up to 8 lines, and shrinks back once the text is sent.
  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = `${inputHeight(el.scrollHeight, parseFloat(getComputedStyle(el).lineHeight))}px`;
  }, [text]);

  const send = async () => {
    if (text.trim() === "" || sending) return;
    setSending(true);
    const result = await submitSpec(text);
    setSending(false);
    if (result.ok) {
      setText("");
      setMention(false);
    } else toast(submitFailureToast(result.error));
  };

  return (
    <div className="border-t border-neutral-800 p-2">
      <textarea
        ref={area}
        aria-label="Message Vidov"
        placeholder="Tell the Vidov what to plan…"
        rows={2}
        className={`${fieldClass} resize-none`}
        value={text}
        onChange={(e) => {
          const next = e.target.value;
          setText(next);
          if (!next.includes("@")) setMention(false);
          else if (typedMention(next, e.target.selectionStart ?? next.length)) setMention(true);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) {
            e.preventDefault();
            void send();
          } else if (e.key === "Escape" && mention) {
            e.stopPropagation();
            setMention(false);
          }
        }}
      />
      {mention && <p className="mt-1 text-[11px] text-amber-300">{MENTION_NOTE}</p>}
      <div className="mt-1 flex items-center justify-between">
        <span className="text-[10px] text-neutral-500">{SEND_HINT}</span>
        <button type="button" aria-label="Send message to Vidov" className={smallButton.primary} disabled={text.trim() === "" || sending} onClick={() => void send()}>
          {sending ? "Sending…" : "Send"}
        </button>
      </div>
    </div>
  );
}
