// The window's focus, maximised and full-screen state, as the title bar shows it, and
// the window buttons. Failures of the host are ignored.
import { useEffect, useState } from "react";
import { invoke, isDesktop, listen, type Unlisten } from "../../contracts/bridge";

const MAIN = { label: "main" };
const WINDOW_TARGET = { target: { kind: "Window" as const, label: "main" } };

export const windowActions = {
  minimize: () => void invoke("plugin:window|minimize", MAIN).catch(() => {}),
  toggleMaximize: () => void invoke("plugin:window|toggle_maximize", MAIN).catch(() => {}),
  close: () => void invoke("plugin:window|close", MAIN).catch(() => {}),
  startDragging: () => void invoke("plugin:window|start_dragging", MAIN).catch(() => {}),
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
      Promise.all([invoke<boolean>("plugin:window|is_maximized", MAIN), invoke<boolean>("plugin:window|is_fullscreen", MAIN)])
        .then(([maximized, fullscreen]) => update({ maximized: maximized === true, fullscreen: fullscreen === true }))
        .catch(() => {});
    };
    invoke<boolean>("plugin:window|is_focused", MAIN)
      .then((focused) => update({ focused: focused === true }))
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
