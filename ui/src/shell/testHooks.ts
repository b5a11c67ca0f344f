// End-to-end tests drive the real program and reach the page's internals through
// this object. It exists only inside the desktop host, never in a plain browser.
import { invoke, isDesktop, listen } from "../contracts/bridge";
import { appBus } from "./appBus";

export interface QuellornTestHooks {
  invoke: typeof invoke;
  listen: typeof listen;
  appBus: typeof appBus;
}

declare global {
  interface Window {
    __quellornTest?: QuellornTestHooks;
  }
}

export function installTestHooks(): void {
  if (!isDesktop()) return;
  window.__quellornTest = { invoke, listen, appBus };
}
