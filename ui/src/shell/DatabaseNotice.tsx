// Tells the user, once, that start-up found the local database damaged and set it
// aside: what was moved, and where, since the hives, tasks and layouts kept in it are
// no longer shown. The toast stays until it is dismissed.
import { useEffect } from "react";
import { isDesktop } from "../contracts/bridge";
import { DatabaseSetAsideNoticeSchema, type DatabaseSetAsideNotice } from "../contracts/shell";
import { shellApi } from "./shellApi";
import { useToast, type ToastInput } from "./toast/Toaster";

export const DATABASE_NOTICE_TITLE = "Local database set aside";

export function databaseNoticeToast(notice: DatabaseSetAsideNotice): ToastInput {
  const moved =
    notice.set_aside_path === null
      ? "It could not be moved, so it was left in place."
      : `The damaged file was moved to ${notice.set_aside_path}.`;
  return {
    title: DATABASE_NOTICE_TITLE,
    description: `Quellorn could not read its database ${notice.database_path} (${notice.error}) and started with a new, empty one. ${moved}`,
    variant: "warning",
    duration: Infinity,
    action: { label: "OK", onClick: () => {} },
  };
}

/** The notice of this start, if start-up kept one; the backend hands it out once. */
export async function takeDatabaseNotice(): Promise<DatabaseSetAsideNotice | null> {
  if (!isDesktop()) return null;
  const parsed = DatabaseSetAsideNoticeSchema.nullable().safeParse(await shellApi.databaseSetAsideNotice());
  if (!parsed.success) {
    console.error("[shell] db_recovery_notice answered an unknown form", parsed.error);
    return null;
  }
  return parsed.data;
}

export function DatabaseNotice() {
  const { toast } = useToast();
  useEffect(() => {
    takeDatabaseNotice().then(
      (notice) => notice && toast(databaseNoticeToast(notice)),
      (error: unknown) => console.error("[shell] db_recovery_notice failed", error),
    );
  }, [toast]);
  return null;
}
