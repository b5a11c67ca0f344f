// Closing a pane, the window or the session ends the terminals inside it, and with
// them whatever runs there: an agent CLI, an editor, a build. Each of these asks first
// when anything but an idle shell would stop, and says what; with nothing running it
// goes ahead at once.
import { onWindowCloseRequested } from "../../contracts/bridge";
import { signOut } from "../../account-billing/signIn";
import { windowActions } from "../titlebar/windowState";
import { runningWork } from "./runningWork";
import { askToStop } from "./stopWorkStore";

interface ClosablePanel {
  id: string;
  title?: string;
  api: { close(): void };
}

/** Closes a grid panel of `hiveId`, asking first when a terminal in it runs a program. */
export async function closePanelAsking(hiveId: string, panel: ClosablePanel, stillThere: () => boolean): Promise<void> {
  const running = await runningWork((t) => t.hiveId === hiveId && t.paneId === panel.id, "pane");
  if (running.length > 0) {
    const stop = await askToStop({
      title: `Close ${panel.title || "this pane"}?`,
      intro: running.length === 1 ? "This program is still running and will be stopped:" : "These programs are still running and will be stopped:",
      items: running,
      keepLabel: "Keep open",
      confirmLabel: "Close pane",
    });
    if (!stop) return;
  }
  // The panel may have gone while the question was open.
  if (stillThere()) panel.api.close();
}

/** Signs out, asking first when a terminal of any hive runs a program. */
export async function signOutAsking(): Promise<void> {
  const running = await runningWork(() => true, "all");
  if (running.length > 0) {
    const stop = await askToStop({
      title: "Sign out?",
      intro: "Signing out closes every hive's terminals. These programs are still running and will be stopped:",
      items: running,
      keepLabel: "Stay signed in",
      confirmLabel: "Sign out anyway",
    });
    if (!stop) return;
  }
  await signOut();
}

/**
 * Makes every request to close the window (its Close button, the window manager, the
 * host) ask first when a terminal runs a program. The host waits for the handler's
 * answer: it keeps the window open, looks, and closes the window itself when nothing
 * runs or the user agrees. Returns the function that removes the guard.
 */
export function installWindowCloseGuard(): () => void {
  let agreed = false;
  let deciding = false;

  const decide = async () => {
    const running = await runningWork(() => true, "all").catch((error) => {
      console.error("[shell] could not tell what runs in the terminals", error);
      return [];
    });
    const stop =
      running.length === 0 ||
      (await askToStop({
        title: "Quit Quellorn?",
        intro: "Closing the window closes every terminal. These programs are still running and will be stopped:",
        items: running,
        keepLabel: "Keep open",
        confirmLabel: "Quit anyway",
      }));
    if (!stop) return;
    agreed = true;
    windowActions.close();
  };

  return onWindowCloseRequested(() => {
    if (agreed) return false;
    if (!deciding) {
      deciding = true;
      void decide().finally(() => {
        deciding = false;
      });
    }
    return true;
  });
}
