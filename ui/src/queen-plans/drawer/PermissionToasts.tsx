// Mounted with the main screen: a request the planner denied on its own (nobody answered
// in time) leaves the queue with a warning.
import { useEffect } from "react";
import { appBus } from "../../shell/appBus";
import { useToast } from "../../shell/toast/Toaster";
import { usePermissionQueue } from "../stores/permissionQueue";
import { AUTO_DENIED_TEXT } from "./PermissionCard";

export function PermissionToasts() {
  const { toast } = useToast();
  useEffect(
    () =>
      appBus.on("queen.permission.auto_denied", ({ request_id }) => {
        usePermissionQueue.getState().removeById(request_id);
        toast({ variant: "warning", title: AUTO_DENIED_TEXT });
      }),
    [toast],
  );
  return null;
}
