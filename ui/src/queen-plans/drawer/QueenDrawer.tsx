// The Vidov drawer at the left of the main screen: header, the current hive's activity
// feed with its cards, the input, and the handle that resizes it.
import { Hexagon, X } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { useStatusStore } from "../../account-billing/stores";
import { useQueenDrawerStore } from "../../shell/frame/frameStores";
import { ResizeHandle } from "../../shell/frame/ResizeHandle";
import { currentHive, useOpenHivesStore } from "../../shell/hives/openHivesStore";
import { ActivityFeed } from "./ActivityFeed";
import { SpecInput } from "./SpecInput";

export function QueenDrawer() {
  const { width, setWidth, close } = useQueenDrawerStore(useShallow((s) => ({ width: s.width, setWidth: s.setWidth, close: s.close })));
  const hiveId = useOpenHivesStore((s) => currentHive(s)?.id ?? null);
  const balance = useStatusStore((s) => s.honeyBalance);
  return (
    <aside
      aria-label="Vidov drawer"
      className="queen-drawer relative flex shrink-0 flex-col border-r border-neutral-800 bg-neutral-900"
      data-keymap-context="drawer.open"
      style={{ width }}
    >
      <header className="flex h-11 shrink-0 items-center gap-2 border-b border-neutral-800 px-3">
        <span className="flex h-7 w-7 items-center justify-center rounded-full bg-amber-400/15 text-amber-300" aria-hidden>
          <Hexagon className="h-4 w-4" />
        </span>
        <div className="flex min-w-0 flex-1 flex-col leading-tight">
          <span className="text-sm font-semibold text-neutral-100">Vidov</span>
          <span className="text-[10px] text-neutral-500">Standby</span>
        </div>
        <span aria-label={`Zidoz balance: ${balance}`} className="rounded bg-neutral-800 px-1.5 py-0.5 text-[11px] tabular-nums text-amber-200">
          {balance.toLocaleString()}
        </span>
        <button type="button" aria-label="Close Vidov drawer" className="rounded p-1 text-neutral-500 hover:bg-neutral-800 hover:text-neutral-200" onClick={close}>
          <X className="h-3.5 w-3.5" />
        </button>
      </header>
      {hiveId !== null ? <ActivityFeed key={hiveId} hiveId={hiveId} /> : <div className="flex-1" />}
      <SpecInput />
      <ResizeHandle label="Resize Vidov sidebar" edge="right" size={width} setSize={setWidth} />
    </aside>
  );
}
