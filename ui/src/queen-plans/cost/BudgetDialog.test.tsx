import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { HIVE_ID } from "../testing/plannerFixtures";
import { BudgetDialog, SAVE_FAILED } from "./BudgetDialog";
import { BUDGET_INVALID } from "./costView";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function open(budget: number | null, status = 200) {
  const fetch = vi.fn(async (_url: string, _init?: RequestInit) => new Response("{}", { status }));
  vi.stubGlobal("fetch", fetch);
  const onSaved = vi.fn();
  const onClose = vi.fn();
  render(<BudgetDialog hiveId={HIVE_ID} budget={budget} open onClose={onClose} onSaved={onSaved} />);
  const field = screen.getByRole("spinbutton", { name: "Budget (Zidoz) — leave blank to clear" });
  return { fetch, onSaved, onClose, field };
}

const sentBody = (fetch: ReturnType<typeof vi.fn>) => JSON.parse(String((fetch.mock.calls[0]![1] as RequestInit).body));

describe("the budget dialog", () => {
  it("starts with the budget in cents and refuses a negative one without sending", () => {
    const { fetch, field, onSaved } = open(2.5);
    expect((field as HTMLInputElement).value).toBe("2.50");
    fireEvent.change(field, { target: { value: "-1" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByRole("alert").textContent).toBe(BUDGET_INVALID);
    expect(fetch).not.toHaveBeenCalled();
    expect(onSaved).not.toHaveBeenCalled();
  });

  it.each([
    ["", null],
    ["1.234", 1.23],
  ])("saves %j as %o and closes", async (text, value) => {
    const { fetch, field, onSaved, onClose } = open(5);
    fireEvent.change(field, { target: { value: text } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(sentBody(fetch)).toEqual({ budget_honey: value });
    expect(onSaved).toHaveBeenCalledWith(value);
  });

  it("stays open with a message when the service refuses", async () => {
    const { field, onClose } = open(null, 500);
    fireEvent.change(field, { target: { value: "3" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect((await screen.findByRole("alert")).textContent).toBe(SAVE_FAILED);
    expect(onClose).not.toHaveBeenCalled();
  });
});
