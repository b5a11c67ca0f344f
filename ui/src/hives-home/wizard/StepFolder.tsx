// Step 1 of the wizard: the hive's folder, from the system picker, the recent or bookmarked hives, or a fresh clone.
import { ChevronDown, Folder, FolderOpen, Star } from "lucide-react";
import { useEffect, useState } from "react";
import { errorText } from "../../contracts/errorText";
import { buttonClass, inputClass } from "../../shell/Dialog";
import { hiveColorSwatch } from "../../shell/hives/hiveColor";
import { hivesApi } from "../hivesApi";
import { relativeTime, shortenPath } from "../format";
import type { RecentHive } from "../../contracts/recents";
import { formatBytes, gitUrlError, repoNameOf } from "./gitUrl";
import { useWizardStore } from "./wizardStore";

function FolderRow({ hive, selected }: { hive: RecentHive; selected: boolean }) {
  const { selectFolder, addBookmark, removeBookmark } = useWizardStore();
  return (
    <li className="flex items-center gap-1">
      <button type="button" aria-pressed={selected} aria-label={`Open ${hive.name} at ${hive.path}`} onClick={() => void selectFolder(hive.path, "recent")}
        className={`flex min-w-0 flex-1 items-center gap-2 rounded px-2 py-1 text-left hover:bg-neutral-800 ${selected ? "bg-neutral-800" : ""}`}>
        <Folder className="h-4 w-4 shrink-0 text-neutral-500" />
        <span className="h-2 w-2 shrink-0 rounded-full" style={{ background: hiveColorSwatch(hive.color) }} />
        <span className="shrink-0 text-neutral-100">{hive.name}</span>
        <span className="min-w-0 flex-1 truncate text-xs text-neutral-500">{shortenPath(hive.path)}</span>
        <span className="shrink-0 text-xs text-neutral-500">{relativeTime(hive.last_opened_at)}</span>
      </button>
      <button type="button" className="rounded p-1 hover:bg-neutral-800" aria-label={hive.bookmarked ? `Remove bookmark for ${hive.name}` : `Bookmark ${hive.name}`}
        onClick={() => void (hive.bookmarked ? removeBookmark(hive.hive_id) : addBookmark(hive.hive_id))}>
        <Star className={`h-4 w-4 ${hive.bookmarked ? "fill-yellow-400 text-yellow-400" : "text-neutral-500"}`} />
      </button>
    </li>
  );
}

/** The bookmarked hives that have a recent row, in bookmark order. */
export function bookmarkedRows(recents: RecentHive[], bookmarks: { hive_id: string }[]): RecentHive[] {
  const rows: RecentHive[] = [];
  for (const b of bookmarks) {
    const recent = recents.find((r) => r.hive_id === b.hive_id);
    if (recent && !rows.includes(recent)) rows.push({ ...recent, bookmarked: true });
  }
  return rows;
}

function GitClone() {
  const selectFolder = useWizardStore((s) => s.selectFolder);
  const [open, setOpen] = useState(false);
  const [url, setUrl] = useState("");
  const [showUrlError, setShowUrlError] = useState(false);
  const [cloneRoot, setCloneRoot] = useState<string | null>(null);
  const [cloning, setCloning] = useState<{ active: boolean; received: number; total: number; bytes: number; error: string | null }>({ active: false, received: 0, total: 0, bytes: 0, error: null });

  useEffect(() => {
    void hivesApi.defaultCloneRoot().then(setCloneRoot);
    let unlisten: (() => Promise<void>) | null = null;
    let gone = false;
    hivesApi.onCloneProgress((p) => {
      setCloning((c) => (c.active ? { ...c, received: p.received_objects, total: p.total_objects, bytes: p.received_bytes } : c));
    }).then((u) => (gone ? void u() : (unlisten = u)), () => undefined);
    return () => {
      gone = true;
      void unlisten?.();
    };
  }, []);

  const urlError = gitUrlError(url);
  const repo = repoNameOf(url);
  const clone = async () => {
    setShowUrlError(true);
    if (urlError || url.trim() === "") return;
    setCloning({ active: true, received: 0, total: 0, bytes: 0, error: null });
    try {
      const path = await hivesApi.clone(url.trim(), cloneRoot);
      setCloning((c) => ({ ...c, active: false }));
      await selectFolder(path, "git-clone");
    } catch (error) {
      setCloning((c) => ({ ...c, active: false, error: errorText(error) }));
    }
  };

  return (
    <div>
      <button type="button" className="flex items-center gap-1 text-neutral-300" aria-expanded={open} onClick={() => setOpen(!open)}>
        From Git URL <ChevronDown className={`h-4 w-4 ${open ? "rotate-180" : ""}`} />
      </button>
      {open && (
        <div className="mt-2 flex flex-col gap-1">
          <div className="flex gap-2">
            <input className={inputClass} value={url} spellCheck={false} autoCorrect="off" autoCapitalize="off" placeholder="https://github.com/owner/repo.git" aria-invalid={showUrlError && urlError !== null}
              onChange={(e) => setUrl(e.target.value)} onKeyDown={(e) => e.key === "Enter" && void clone()} />
            <button type="button" className={buttonClass.primary} disabled={cloning.active || urlError !== null} onClick={() => void clone()}>
              {cloning.active ? "Cloning…" : "Clone"}
            </button>
          </div>
          {showUrlError && urlError ? <p role="alert" className="text-xs text-red-400">{urlError}</p> : repo && cloneRoot ? <p className="text-xs text-neutral-400">Will clone into <code>{`${cloneRoot}/${repo}`}</code></p> : null}
          {cloning.active && (
            <p className="text-xs text-neutral-400">
              {cloning.total > 0 ? `${cloning.received} / ${cloning.total} objects` : "Negotiating with remote…"}
              {cloning.bytes > 0 ? ` · ${formatBytes(cloning.bytes)}` : ""}
            </p>
          )}
          {cloning.error && <p role="alert" className="text-xs text-red-400">{cloning.error}</p>}
        </div>
      )}
    </div>
  );
}

export function StepFolder() {
  const { step1, recents, bookmarks, selectFolder, setInitMemory } = useWizardStore();
  const [tab, setTab] = useState<"recent" | "bookmarks">("recent");
  const v = step1.validation;
  const rows = tab === "recent" ? recents : bookmarkedRows(recents, bookmarks);
  return (
    <div className="flex flex-col gap-4">
      <div>
        <h3 className="text-lg font-semibold text-neutral-100">Pick a working directory</h3>
        <p className="text-neutral-400">Choose any folder on disk. Quellorn will not modify files until you launch.</p>
      </div>
      <div className="flex items-center gap-3">
        <button type="button" className={`${buttonClass.secondary} flex items-center gap-2`} data-testid="wizard-browse" onClick={async () => {
          const path = await hivesApi.pickFolder();
          if (path) await selectFolder(path, "browse");
        }}>
          <FolderOpen className="h-4 w-4" /> Browse…
        </button>
        <span aria-live="polite" className="truncate font-mono text-xs" data-testid="wizard-folder-path">{step1.folder_path ?? "No folder selected"}</span>
        <span className="text-xs" data-testid="wizard-folder-validation">
          {v.status === "ok" ? <span className="text-emerald-400">OK · {v.basename}</span> : v.status === "validating" ? "Checking…" : v.status === "error" ? <span role="alert" className="text-red-400">{v.message}</span> : null}
        </span>
      </div>
      <div>
        <div role="tablist" aria-label="Folder sources" className="flex gap-2 border-b border-neutral-800">
          {(["recent", "bookmarks"] as const).map((t) => (
            <button key={t} role="tab" aria-selected={tab === t} type="button" onClick={() => setTab(t)} className={`px-2 py-1 ${tab === t ? "border-b-2 border-emerald-500 text-neutral-100" : "text-neutral-500"}`}>
              {t === "recent" ? "Recent" : "Bookmarks"}
            </button>
          ))}
        </div>
        {rows.length === 0 ? (
          <p className="mt-2 text-xs text-neutral-500">{tab === "recent" ? "Pick a folder to populate Recent." : "Pin a folder to bookmark it"}</p>
        ) : (
          <ul aria-label={tab === "recent" ? "Recent folders" : "Bookmarked folders"} className="mt-2 flex max-h-32 flex-col overflow-auto">
            {rows.map((hive) => <FolderRow key={hive.hive_id} hive={hive} selected={step1.folder_path === hive.path} />)}
          </ul>
        )}
      </div>
      <GitClone />
      <label className="flex items-center gap-2">
        <input id="init-vrask-memory" type="checkbox" checked={step1.init_vrask_memory} onChange={(e) => setInitMemory(e.target.checked)} />
        Initialize VraskMemory if missing <span className="text-xs text-neutral-500">(creates <code>.quellorn/</code> on launch)</span>
      </label>
    </div>
  );
}
