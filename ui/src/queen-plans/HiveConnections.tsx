// While the main screen is shown: one planner connection per hive of the list (its socket,
// its plan stream and its restored plan), and the planner stores focused on the current hive.
import { useEffect } from "react";
import { useShallow } from "zustand/react/shallow";
import { useSessionStore } from "../account-billing/sessionStore";
import { serviceConfig } from "../config/service";
import { useOpenHivesStore } from "../shell/hives/openHivesStore";
import { useWorkerOutputStore } from "../workers-terminals/runs/workerOutputStore";
import { installPlannerAutomationHooks } from "./automationHooks";
import { createEventBatcher } from "./eventBatch";
import { hiveSockets, setPlanStreamOpener } from "./hiveSockets";
import { PlanStream } from "./planStream";
import { restorePlanOfHive } from "./queenApi";
import { QueenSocket } from "./queenSocket";
import { routeEvent, routeEvents } from "./routeEvent";
import { useActivityFeed } from "./stores/activityFeed";
import { useAssignmentStore } from "./stores/assignmentStore";
import { useClarificationStore } from "./stores/clarificationStore";
import { useConnectionStatus } from "./stores/connectionStatus";
import { usePlanStore } from "./stores/planStore";
import { useThoughtLog } from "./stores/thoughtLog";
import { useWorkerStore } from "./stores/workerStore";
import { useWorkerRuns } from "./workerRuns";

installPlannerAutomationHooks();

const FOCUSED_STORES = [usePlanStore, useThoughtLog, useAssignmentStore, useClarificationStore, useWorkerStore, useActivityFeed];

const isCurrent = (hiveId: string) => useOpenHivesStore.getState().currentHiveId === hiveId;

/** Sets up hive H's planner connection; answers the function that tears it down. */
export function connectHive(hiveId: string): () => void {
  void restorePlanOfHive(hiveId);
  const batch = createEventBatcher((events) => routeEvents(events, hiveId));
  const socket = new QueenSocket({
    url: serviceConfig.queenWsUrl,
    token: () => useSessionStore.getState().token ?? "",
    onEvent: (event) => batch.push(event),
    onStatus: (wsStatus) => {
      if (isCurrent(hiveId)) useConnectionStatus.setState({ wsStatus });
    },
  });
  hiveSockets.register(hiveId, socket);
  socket.connect(hiveId);

  const stream = new PlanStream();
  const setStreamStatus = (sseStatus: "idle" | "connected" | "disconnected") => {
    if (isCurrent(hiveId)) useConnectionStatus.setState({ sseStatus });
  };
  setPlanStreamOpener(hiveId, (planId) => {
    stream.close();
    setStreamStatus("connected");
    stream.open(planId, null, (event) => routeEvent(event, hiveId)).then(
      () => setStreamStatus("idle"),
      (error) => {
        console.warn("[queen-sse] plan stream failed", error);
        setStreamStatus("disconnected");
      },
    );
  });

  return () => {
    batch.cancel();
    socket.destroy();
    hiveSockets.unregister(hiveId, socket);
    stream.close();
    setPlanStreamOpener(hiveId, null);
    for (const store of FOCUSED_STORES) store.getState().resetHive(hiveId);
    useWorkerOutputStore.getState().clearHive(hiveId);
  };
}

function HiveConnection({ hiveId }: { hiveId: string }) {
  useEffect(() => connectHive(hiveId), [hiveId]);
  return null;
}

/**
 * Mounted by the main screen: one connection per hive, the stores following the current
 * hive, and the worker run controller taking the planner's tasks.
 */
export function HiveConnections() {
  useWorkerRuns();
  const hiveIds = useOpenHivesStore(useShallow((s) => s.hives.map((h) => h.id)));
  const currentHiveId = useOpenHivesStore((s) => s.currentHiveId);
  const token = useSessionStore((s) => s.token);

  useEffect(() => {
    for (const store of FOCUSED_STORES) store.getState().setFocus(currentHiveId);
    if (currentHiveId === null) useConnectionStatus.setState({ wsStatus: "idle", sseStatus: "idle" });
  }, [currentHiveId]);

  if (!token) return null;
  // Keyed by the token, so a new sign-in opens new sockets with the new session.
  return (
    <>
      {hiveIds.map((id) => (
        <HiveConnection key={`${id}:${token}`} hiveId={id} />
      ))}
    </>
  );
}
