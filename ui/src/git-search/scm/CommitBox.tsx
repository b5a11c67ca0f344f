// The commit message, the sign-off switch and the commit button.
import type { KeyboardEvent } from "react";
import { buttonClass } from "../../shell/Dialog";
import { cn } from "../../shell/cn";

export const SUBJECT_GUIDE = 72;

/** Rows of the message box: one per line, at least 2 and at most 10. */
export const messageRows = (message: string): number => Math.min(10, Math.max(2, message.split("\n").length));

/** The commit button's state: its label and whether it may be pressed. */
export function commitButtonState(stagedCount: number, message: string, committing: boolean): { label: string; enabled: boolean } {
  return {
    label: stagedCount > 0 ? `Commit ${stagedCount}` : "Commit",
    enabled: stagedCount > 0 && message.trim() !== "" && !committing,
  };
}

export function CommitBox({
  message,
  signoff,
  committing,
  stagedCount,
  onMessage,
  onSignoff,
  onSubmit,
}: {
  message: string;
  signoff: boolean;
  committing: boolean;
  stagedCount: number;
  onMessage(message: string): void;
  onSignoff(signoff: boolean): void;
  onSubmit(): void;
}) {
  const subjectLength = message.split("\n")[0]!.length;
  const button = commitButtonState(stagedCount, message, committing);
  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      if (button.enabled) onSubmit();
    }
  };
  return (
    <div className="flex flex-col gap-1.5 border-b border-neutral-800/70 px-3 py-2">
      <textarea
        aria-label="Commit message"
        placeholder="Subject line. Body explains why."
        rows={messageRows(message)}
        value={message}
        onChange={(e) => onMessage(e.target.value)}
        onKeyDown={onKeyDown}
        className="w-full resize-none rounded-md border border-neutral-700 bg-neutral-950 px-2 py-1.5 font-mono text-xs text-neutral-100 outline-none focus:border-emerald-500"
      />
      <div className="flex items-center gap-3 text-xs text-neutral-400">
        <span data-warning={subjectLength > SUBJECT_GUIDE} className={cn(subjectLength > SUBJECT_GUIDE && "text-amber-400")} aria-label="Subject length">
          {subjectLength} / {SUBJECT_GUIDE}
        </span>
        <label className="ml-auto flex cursor-pointer items-center gap-1.5">
          <input
            type="checkbox"
            role="switch"
            aria-checked={signoff}
            checked={signoff}
            onChange={(e) => onSignoff(e.target.checked)}
            className="accent-emerald-500"
          />
          Sign off
        </label>
      </div>
      <button type="button" disabled={!button.enabled} aria-busy={committing} className={buttonClass.primary} onClick={onSubmit}>
        {committing ? "Committing…" : button.label}
      </button>
    </div>
  );
}
