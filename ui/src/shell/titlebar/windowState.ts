// The window's focus, maximised and full-screen state, as the title bar shows it, and
// the window buttons. Failures of the host are ignored.
import { useEffect, useState } from "react";
import { isDesktop, listen, type Unlisten } from "../../contracts/bridge";
import { windowApi } from "../shellApi";

const WINDOW_TARGET = { target: { kind: "Window" as const, label: "main" } };

export const windowActions = {
  minimize: () => void windowApi.minimize().catch(() => {}),
  toggleMaximize: () => void windowApi.toggleMaximize().catch(() => {}),
  close: () => void windowApi.close().catch(() => {}),
  startDragging: () => void windowApi.startDragging().catch(() => {}),
};

export interface WindowState {
  focused: boolean;
  maximized: boolean;
  fullscreen: boolean;
}

export function useWindowState(): WindowState {
  const [state, setState] = useState<WindowState>({ focused: true, maximized: false, fullscreen: false });

  useEffect(() => {
    if (!isDesktop()) return;
    let alive = true;
    const unlistens: Promise<Unlisten | undefined>[] = [];
    const update = (patch: Partial<WindowState>) => {
      if (alive) setState((s) => ({ ...s, ...patch }));
    };
    const readSize = () => {
      Promise.all([windowApi.isMaximized(), windowApi.isFullscreen()])
        .then(([maximized, fullscreen]) => update({ maximized, fullscreen }))
        .catch(() => {});
    };
    windowApi
      .isFocused()
      .then((focused) => update({ focused }))
      .catch(() => {});
    readSize();
    const subscribe = (event: string, handler: (payload: unknown) => void) =>
      unlistens.push(listen(event, (e) => handler(e.payload), WINDOW_TARGET).catch(() => undefined));
    subscribe("window://focused", () => update({ focused: true }));
    subscribe("window://blurred", () => update({ focused: false }));
    subscribe("window://resized", readSize);
    return () => {
      alive = false;
      // A subscription still being made is released as soon as it exists.
      for (const pending of unlistens) void pending.then((unlisten) => unlisten?.().catch(() => {}));
    };
  }, []);

  return state;
}
