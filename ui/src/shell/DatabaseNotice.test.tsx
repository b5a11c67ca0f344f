// The notice of a database that start-up set aside: shown once with what moved where,
// and nothing for no notice or an answer of an unknown form.
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { DATABASE_NOTICE_TITLE, DatabaseNotice } from "./DatabaseNotice";
import { Toaster } from "./toast/Toaster";

afterEach(() => {
  vi.useRealTimers();
  cleanup();
  delete window.__QUELLORN__;
});

const DB = "/home/ada/.local/share/quellorn/quellorn.db";

function mount(answer: unknown): FakeHost {
  // Handed out once, as the backend does.
  let pending: unknown = answer;
  const host = installFakeHost({ db_recovery_notice: () => [pending, (pending = null)][0] });
  render(
    <Toaster>
      <DatabaseNotice />
    </Toaster>,
  );
  return host;
}

describe("DatabaseNotice", { timeout: 30_000 }, () => {
  it.each([
    [
      "a moved file",
      { database_path: DB, set_aside_path: `${DB}.corrupt-1700000000`, error: "sqlite error: file is not a database" },
      `Quellorn could not read its database ${DB} (sqlite error: file is not a database) and started with a new, empty one. ` +
        `The damaged file was moved to ${DB}.corrupt-1700000000.`,
    ],
    [
      "a file that could not be moved",
      { database_path: DB, set_aside_path: null, error: "sqlite error: database disk image is malformed" },
      `Quellorn could not read its database ${DB} (sqlite error: database disk image is malformed) and started with a new, ` +
        "empty one. It could not be moved, so it was left in place.",
    ],
  ])("says what happened to %s, and stays until dismissed", async (_label, notice, text) => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const host = mount(notice);
    expect(await screen.findByText(DATABASE_NOTICE_TITLE)).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
    expect(host.callsOf("db_recovery_notice")).toHaveLength(1);
    // Well past the few seconds other toasts stay.
    act(() => vi.advanceTimersByTime(10 * 60 * 1000));
    expect(screen.getByText(DATABASE_NOTICE_TITLE)).toBeTruthy();
    vi.useRealTimers();
    act(() => screen.getByRole("button", { name: "OK" }).click());
    await waitFor(() => expect(screen.queryByText(DATABASE_NOTICE_TITLE)).toBeNull());
  });

  it.each([
    ["no notice", null, false],
    ["an answer of an unknown form", { database_path: DB }, true],
  ])("shows nothing for %s", async (_label, answer, logged) => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const host = mount(answer);
    await waitFor(() => expect(host.callsOf("db_recovery_notice")).toHaveLength(1));
    await new Promise((r) => setTimeout(r, 0));
    expect(screen.queryByText(DATABASE_NOTICE_TITLE)).toBeNull();
    expect(errors.mock.calls.length > 0).toBe(logged);
  });
});
