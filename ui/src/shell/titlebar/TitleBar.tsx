// The title bar the page draws for its frameless window.
import { Maximize2, Minimize2, Minus, X } from "lucide-react";
import type { MouseEvent } from "react";
import { useShallow } from "zustand/react/shallow";
import { currentHive, useOpenHivesStore } from "../hives/openHivesStore";
import { HiveTabStrip } from "./HiveTabStrip";
import { shortenPath, titlebarPlatform } from "./platform";
import { useWindowState, windowActions } from "./windowState";

const NO_ACTION = 'button, input, [role="tab"], [role="button"], a, [data-no-titlebar-action]';

/** True when a mouse event on the title bar may move or maximise the window. */
export function isTitlebarAction(target: EventTarget | null): boolean {
  return !(target instanceof Element && target.closest(NO_ACTION));
}

export function TitleBar({ onNewHive }: { onNewHive?: () => void }) {
  const platform = titlebarPlatform();
  const { focused, maximized, fullscreen } = useWindowState();
  const hive = useOpenHivesStore(useShallow((s) => currentHive(s)));

  const onMouseDown = (event: MouseEvent) => {
    if (event.button === 0 && event.detail === 1 && isTitlebarAction(event.target)) windowActions.startDragging();
  };
  const onDoubleClick = (event: MouseEvent) => {
    if (isTitlebarAction(event.target)) windowActions.toggleMaximize();
  };
  const control = "titlebar__control flex h-full w-11 items-center justify-center text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100";

  return (
    <header
      className="titlebar flex h-10 shrink-0 select-none items-center gap-2 border-b border-neutral-800 bg-neutral-900 pl-2 data-[focused=0]:opacity-90"
      data-platform={platform}
      data-focused={focused ? "1" : "0"}
      data-fullscreen={fullscreen ? "1" : "0"}
      data-maximized={maximized ? "1" : "0"}
      onMouseDown={onMouseDown}
      onDoubleClick={onDoubleClick}
    >
      {platform === "macos" && <div className="w-16 shrink-0" data-drag-region />}
      <div className="titlebar__tabs flex min-w-0 flex-1 items-center gap-2">
        <HiveTabStrip onNewHive={onNewHive} />
      </div>
      {hive && (
        <div aria-hidden className="hidden max-w-[28rem] shrink truncate text-xs text-neutral-500 xl:block">
          {hive.name} · {shortenPath(hive.cwd ?? hive.path)}
        </div>
      )}
      {platform !== "macos" && !fullscreen && (
        <div className="flex h-full shrink-0 items-stretch">
          <button type="button" aria-label="Minimize" className={control} onClick={windowActions.minimize}>
            <Minus className="h-4 w-4" />
          </button>
          <button
            type="button"
            aria-label={maximized ? "Restore" : "Maximize"}
            aria-pressed={maximized}
            className={control}
            onClick={windowActions.toggleMaximize}
          >
            {maximized ? <Minimize2 className="h-3.5 w-3.5" /> : <Maximize2 className="h-3.5 w-3.5" />}
          </button>
          <button
            type="button"
            aria-label="Close"
            className={`${control} titlebar__control--close hover:bg-red-600 hover:text-white`}
            onClick={windowActions.close}
          >
            <X className="h-4 w-4" />
          </button>
        </div>
      )}
    </header>
  );
}
