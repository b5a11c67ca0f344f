// The home screen: a way to create a hive, and the recent and bookmarked hives to come back to.
import { Hexagon, Plus, Star } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Dialog, buttonClass } from "../shell/Dialog";
import { hiveColorSwatch } from "../shell/hives/hiveColor";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { shellToast } from "../shell/toast/toastSink";
import { hivesApi } from "./hivesApi";
import { relativeTime, shortenPath } from "./format";
import { openHiveById } from "./openHive";
import { HOME_RECENT_LIMIT, navigationOrder, nextFocus, useRecentsStore } from "./recentsStore";
import { useWizardStore } from "./wizard/wizardStore";

interface MissingTarget {
  id: string;
  name: string;
  path: string;
}

function Row(props: {
  hiveId: string;
  name: string;
  path: string;
  color: string;
  trailing: string;
  label: string;
  focused: boolean;
  onOpen: () => void;
  canResume: boolean;
  starred: boolean;
  starLabel: string;
  onStar: () => void;
}) {
  return (
    <li className="flex items-center gap-2">
      <button
        type="button"
        data-hive-id={props.hiveId}
        data-focused={props.focused}
        aria-label={props.label}
        onClick={props.onOpen}
        className="home-row flex min-w-0 flex-1 items-center gap-3 rounded-md px-3 py-2 text-left hover:bg-neutral-800 data-[focused=true]:bg-neutral-800"
      >
        <span className="h-2.5 w-2.5 shrink-0 rounded-full" style={{ background: hiveColorSwatch(props.color) }} />
        <span className="truncate font-medium text-neutral-100">{props.name}</span>
        <span className="truncate text-xs text-neutral-500" title={props.path}>
          {shortenPath(props.path)}
        </span>
        <span className="ml-auto shrink-0 text-xs text-neutral-500">{props.trailing}</span>
      </button>
      {props.canResume && (
        <button type="button" className={buttonClass.secondary} onClick={props.onOpen} tabIndex={-1}>
          Resume
        </button>
      )}
      <button type="button" aria-label={props.starLabel} aria-pressed={props.starred} onClick={props.onStar} className="rounded p-1 text-neutral-400 hover:text-yellow-300">
        <Star className="h-4 w-4" fill={props.starred ? "currentColor" : "none"} />
      </button>
    </li>
  );
}

export function HomeScreen() {
  const { recents, bookmarks, loading, reload, toggleBookmark, removeRecent } = useRecentsStore();
  const hiveCount = useOpenHivesStore((s) => s.hives.length);
  const openWizard = useWizardStore((s) => s.openWizard);
  const [focused, setFocused] = useState<number | null>(null);
  const [missing, setMissing] = useState<MissingTarget | null>(null);
  const region = useRef<HTMLElement>(null);

  useEffect(() => {
    void reload();
  }, [reload]);

  const resume = async (hiveId: string) => {
    const answer = await openHiveById(hiveId, { toast: shellToast });
    if (answer.status === "folder_missing") setMissing({ id: hiveId, name: answer.hive.name, path: answer.hive.path });
    await reload();
  };

  const locate = async () => {
    if (!missing) return;
    const path = await hivesApi.pickFolder();
    if (!path) return;
    const target = missing;
    // A failed update is logged; the check that follows finds the folder still missing.
    await hivesApi.update({ id: target.id, path }).catch(() => {});
    setMissing(null);
    const answer = await openHiveById(target.id, { toast: shellToast });
    if (answer.status === "folder_missing") setMissing({ ...target, path });
    await reload();
  };

  const order = navigationOrder(recents, bookmarks);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    const next = nextFocus(order.length, focused, event.key === "ArrowDown" ? 1 : -1);
    setFocused(next);
    if (next !== null) region.current?.querySelectorAll<HTMLElement>(".home-row")[next]?.focus();
  };

  const shownRecents = recents.slice(0, HOME_RECENT_LIMIT);
  return (
    <div className="flex flex-1 flex-col items-center overflow-auto px-6 py-12 text-neutral-300" data-testid="home-view">
      <Hexagon className="h-16 w-16 text-emerald-500" aria-label="Quellorn" role="img" />
      <h1 className="mt-3 text-2xl font-semibold text-neutral-100">Welcome to Quellorn</h1>
      <p className="mt-1 text-sm text-neutral-400">Every project a hive; every agent a worker.</p>
      <button type="button" className={`${buttonClass.primary} mt-5 flex items-center gap-2 px-5 py-2 text-base`} onClick={() => void openWizard()} data-testid="home-new-hive">
        <Plus className="h-4 w-4" />
        {hiveCount === 0 ? "Create your first Hive" : "New Hive"}
      </button>
      <hr className="my-8 w-full max-w-2xl border-neutral-800" />
      <section ref={region} aria-label="Recent and bookmarked Hives" className="flex w-full max-w-2xl flex-col gap-6" onKeyDown={onKeyDown}>
        <div>
          <h2 className="mb-2 text-sm font-semibold uppercase tracking-wide text-neutral-500">Recent Hives</h2>
          {shownRecents.length === 0 ? (
            <p className="text-sm text-neutral-500">{loading ? "Loading…" : "No Recent Hives yet — create one to get started."}</p>
          ) : (
            <ul aria-label="Recent Hives" className="flex flex-col gap-1">
              {shownRecents.map((r, i) => (
                <Row
                  key={r.hive_id}
                  hiveId={r.hive_id}
                  name={r.name}
                  path={r.path}
                  color={r.color}
                  trailing={relativeTime(r.last_opened_at)}
                  label={`Resume ${r.name} at ${r.path}`}
                  focused={focused === i}
                  onOpen={() => void resume(r.hive_id)}
                  canResume
                  starred={r.bookmarked}
                  starLabel={r.bookmarked ? `Remove bookmark for ${r.name}` : `Bookmark ${r.name}`}
                  onStar={() => void toggleBookmark(r.hive_id, r.bookmarked)}
                />
              ))}
            </ul>
          )}
        </div>
        <div>
          <h2 className="mb-2 text-sm font-semibold uppercase tracking-wide text-neutral-500">Bookmarked</h2>
          {bookmarks.length === 0 ? (
            <p className="text-sm text-neutral-500">No bookmarks yet — pin a Hive with the star button.</p>
          ) : (
            <ul aria-label="Bookmarked Hives" className="flex flex-col gap-1">
              {bookmarks.map((b, i) => (
                <Row
                  key={b.id}
                  hiveId={b.hive_id}
                  name={b.name}
                  path={b.path}
                  color={b.color}
                  trailing={b.is_hive ? "" : "folder"}
                  label={b.is_hive ? `Resume ${b.name} at ${b.path}` : `Bookmarked folder ${b.name} at ${b.path}`}
                  focused={focused === shownRecents.length + i}
                  onOpen={() => (b.is_hive ? void resume(b.hive_id) : setFocused(shownRecents.length + i))}
                  canResume={b.is_hive}
                  starred
                  starLabel={`Remove bookmark for ${b.name}`}
                  onStar={() => void toggleBookmark(b.hive_id, true)}
                />
              ))}
            </ul>
          )}
        </div>
      </section>
      <Dialog
        open={missing !== null}
        onOpenChange={(open) => !open && setMissing(null)}
        title={missing ? `Can't find ${missing.name}` : "Folder not found"}
        description={missing ? `${missing.path} no longer exists. Locate it or remove from Recent?` : ""}
      >
        <div className="flex justify-end gap-2">
          <button type="button" className={buttonClass.secondary} onClick={() => setMissing(null)}>
            Cancel
          </button>
          <button
            type="button"
            className={buttonClass.danger}
            onClick={async () => {
              if (missing) await removeRecent(missing.id);
              setMissing(null);
            }}
          >
            Remove from Recent
          </button>
          <button type="button" className={buttonClass.primary} onClick={() => void locate()}>
            Locate…
          </button>
        </div>
      </Dialog>
    </div>
  );
}
