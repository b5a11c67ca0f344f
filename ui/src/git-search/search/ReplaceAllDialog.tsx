// Asks before Replace All rewrites the files, and says what it did. Files whose editor
// holds unsaved edits are left alone unless the user ticks them in.
import { useState } from "react";
import { Dialog, buttonClass } from "../../shell/Dialog";
import { shellToast } from "../../shell/toast/toastSink";
import { useSearchStore } from "./searchStore";

const count = (n: number, one: string, many: string) => (n === 1 ? one : many);

export function ReplaceAllDialog({ onClose }: { onClose: () => void }) {
  const query = useSearchStore((s) => s.query);
  const replaceText = useSearchStore((s) => s.replaceText);
  const hits = useSearchStore((s) => s.totals.hits);
  const files = useSearchStore((s) => s.totals.files);
  const [unsaved] = useState(() => useSearchStore.getState().unsavedFilesWithHits());
  const [includeUnsaved, setIncludeUnsaved] = useState(false);

  const confirm = async () => {
    onClose();
    const outcome = await useSearchStore.getState().replaceAll({ includeUnsaved });
    if (!outcome) return;
    const skipped = outcome.skippedUnsaved.length;
    shellToast({
      title: "Replace complete",
      description:
        `Replaced ${outcome.replaced} occurrence${outcome.replaced === 1 ? "" : "s"} in ${outcome.filesChanged} file${outcome.filesChanged === 1 ? "" : "s"}.` +
        (skipped > 0 ? ` ${skipped} file${skipped === 1 ? "" : "s"} with unsaved changes left alone.` : ""),
      variant: "success",
    });
  };

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()} title="Replace All" description="Per-file atomic writes will replace every match across the listed files.">
      <p>
        Replace <b>{query === "" ? "(empty pattern)" : query}</b> with <b>{replaceText === "" ? "(empty)" : replaceText}</b> in <b>{hits}</b>{" "}
        {count(hits, "match", "matches")} across <b>{files}</b> {count(files, "file", "files")}.
      </p>
      {unsaved.length > 0 && (
        <label className="mt-3 flex items-start gap-2 text-amber-300">
          <input type="checkbox" checked={includeUnsaved} onChange={(e) => setIncludeUnsaved(e.target.checked)} />
          <span>
            {unsaved.length} {count(unsaved.length, "file has", "files have")} unsaved changes in the editor and{" "}
            {count(unsaved.length, "is", "are")} left alone. Tick to replace on disk there too.
          </span>
        </label>
      )}
      <p className="mt-3 text-amber-300">This cannot be undone. Review your changes in Source Control before committing.</p>
      <div className="mt-4 flex justify-end gap-2">
        <button type="button" className={buttonClass.secondary} onClick={onClose}>
          Cancel
        </button>
        <button type="button" data-search-action="confirm-replace-all" className={buttonClass.danger} onClick={() => void confirm()}>
          Replace All
        </button>
      </div>
    </Dialog>
  );
}
