import * as Tooltip from "@radix-ui/react-tooltip";
import { DatabaseNotice } from "./DatabaseNotice";
import { AppErrorBoundary } from "./ErrorBoundary";
import { SessionGate } from "./SessionGate";
import { Toaster } from "./toast/Toaster";

export function App() {
  return (
    <AppErrorBoundary>
      <Tooltip.Provider delayDuration={300}>
        <Toaster>
          <DatabaseNotice />
          <SessionGate />
        </Toaster>
      </Tooltip.Provider>
    </AppErrorBoundary>
  );
}
