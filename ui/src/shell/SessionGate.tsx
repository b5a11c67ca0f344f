// Chooses the screen from the session: the main screen when signed in, the splash
// while the check at start runs, else the sign-in screen. The deep-link host is
// mounted beside all three.
import { useEffect } from "react";
import { AuthDeepLinkHost } from "../account-billing/AuthDeepLinkHost";
import { AuthSplash, LoginScreen } from "../account-billing/AuthScreens";
import { useBootStore } from "../account-billing/bootStore";
import { isSignedIn, useSessionStore } from "../account-billing/sessionStore";
import { runBootCheck } from "../account-billing/signIn";
import { MainScreen } from "./MainScreen";

export type GateScreen = "main" | "splash" | "login";

export function gateScreen(session: { token: string | null; user: unknown }, booting: boolean): GateScreen {
  if (isSignedIn(session as { token: string | null; user: null })) return "main";
  return booting ? "splash" : "login";
}

// The check runs once per page, however often the gate mounts.
let bootCheck: Promise<void> | null = null;

export function startBootCheck(): Promise<void> {
  bootCheck ??= runBootCheck().finally(() => useBootStore.getState().finish());
  return bootCheck;
}

export function SessionGate() {
  const token = useSessionStore((s) => s.token);
  const user = useSessionStore((s) => s.user);
  const booting = useBootStore((s) => s.booting);

  useEffect(() => {
    void startBootCheck();
  }, []);

  const screen = gateScreen({ token, user }, booting);
  return (
    <>
      {screen === "main" ? <MainScreen /> : screen === "splash" ? <AuthSplash /> : <LoginScreen />}
      <AuthDeepLinkHost />
    </>
  );
}
