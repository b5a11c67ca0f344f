import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../testing/fakeHost";
import { detectionFixture, registryFixture } from "./addWorker/registryFixture";
import { CliCard, CUSTOM_COMMAND_LABEL, POST_MVP_TOOLTIP, slotsOfCli, type CliCardProps } from "./CliCard";

afterEach(() => {
  cleanup();
  delete window.__QUELLORN__;
});

const claude = registryFixture().entries[0]!;
const goose = registryFixture().entries[5]!;

function renderCard(props: Partial<CliCardProps> = {}) {
  const callbacks = {
    onSelect: vi.fn(),
    onBump: vi.fn(),
    onUpdateSlot: vi.fn(),
    onRemoveSlot: vi.fn(),
    onCustomCommandChange: vi.fn(),
  };
  render(<CliCard entry={claude} count={0} total={4} filled={0} hostOs="linux" {...callbacks} {...props} />);
  return callbacks;
}

describe("CLI card badges", () => {
  it("shows the version, the first four capabilities and full opacity when installed", () => {
    renderCard({ entry: { ...claude, capabilities: ["code-gen", "code-edit", "refactor", "test-gen", "vision"] }, detection: detectionFixture("claude", "installed", "1.4.2") });
    const card = screen.getByTestId("cli-card-claude");
    expect(within(card).getByText("v1.4.2")).toBeTruthy();
    expect(within(card).queryByText("vision")).toBeNull();
    expect(within(card).getByText("test-gen")).toBeTruthy();
    expect(within(card).queryByText(/not installed/)).toBeNull();
    expect(card.style.opacity).toBe("");
  });

  it.each([
    ["not_installed", "linux", "npm install -g claude"],
    ["timeout", "macos", "brew install claude"],
    ["version-unparseable", "windows", "winget install claude"],
    [null, "linux", "npm install -g claude"],
  ] as const)("status %s shows the install link with the %s hint and no version", (status, hostOs, hint) => {
    const host = installFakeHost({ open_external: () => null });
    renderCard({ hostOs, detection: status === null ? null : detectionFixture("claude", status, "1.0.0") });
    const card = screen.getByTestId("cli-card-claude");
    const link = within(card).getByRole("link", { name: /not installed/ });
    expect(link.textContent).toBe("not installed ");
    expect(link.getAttribute("title")).toBe(hint);
    expect(link.getAttribute("href")).toBe("https://example.org/claude");
    expect(within(card).queryByText("v1.0.0")).toBeNull();
    expect(card.style.opacity).toBe("0.82");
    fireEvent.click(link);
    expect(host.callsOf("open_external")).toEqual([{ url: "https://example.org/claude" }]);
  });

  it("marks a coming-later CLI", () => {
    renderCard({ entry: goose, postMvp: true });
    expect(screen.getByText("Coming post-MVP").getAttribute("title")).toBe(POST_MVP_TOOLTIP);
  });
});

describe("CLI card in counter mode", () => {
  it.each([
    { count: 0, filled: 0, total: 2, minus: false, plus: true },
    { count: 1, filled: 2, total: 2, minus: true, plus: false },
    { count: 2, filled: 2, total: 3, minus: true, plus: true },
    { count: 1, filled: 1, total: 3, minus: true, plus: true },
  ])("count $count with $filled of $total filled: minus $minus, plus $plus", ({ count, filled, total, minus, plus }) => {
    const cb = renderCard({ count, filled, total });
    const dec = screen.getByRole("button", { name: "Decrement Claude Code" }) as HTMLButtonElement;
    const inc = screen.getByRole("button", { name: "Increment Claude Code" }) as HTMLButtonElement;
    expect(dec.disabled).toBe(!minus);
    expect(inc.disabled).toBe(!plus);
    expect(screen.getByTestId("cli-count-claude").textContent).toBe(String(count));
    fireEvent.click(dec);
    fireEvent.click(inc);
    expect(cb.onBump.mock.calls).toEqual([...(minus ? [[-1]] : []), ...(plus ? [[1]] : [])]);
  });

  it("expands into one row per slot reporting positions in the whole list, and the CLI's custom command", () => {
    const all = [
      { cli_id: "claude", custom_command: "claude --fast" },
      { cli_id: "codex" },
      { cli_id: "claude", model_variant: "opus", working_dir: "web" },
    ];
    const cb = renderCard({ count: 2, filled: 3, total: 4, slotsForThisCli: slotsOfCli(all, "claude") });
    expect(screen.queryByText("slot 1")).toBeNull();
    expect(screen.queryByRole("radio")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Expand slot config" }));
    expect(screen.getByRole("button", { name: "Collapse slot config" })).toBeTruthy();

    expect((screen.getByLabelText("model for slot 1") as HTMLSelectElement).value).toBe("sonnet");
    expect((screen.getByLabelText("model for slot 2") as HTMLSelectElement).value).toBe("opus");
    const dir2 = screen.getByLabelText("working dir for slot 2") as HTMLInputElement;
    expect(dir2.value).toBe("web");
    expect(dir2.placeholder).toBe("cwd (relative)");

    fireEvent.change(screen.getByLabelText("model for slot 2"), { target: { value: "haiku" } });
    fireEvent.change(screen.getByLabelText("working dir for slot 1"), { target: { value: "api" } });
    fireEvent.click(screen.getByRole("button", { name: "remove slot 2" }));
    expect(cb.onUpdateSlot.mock.calls).toEqual([
      [2, { model_variant: "haiku" }],
      [0, { working_dir: "api" }],
    ]);
    expect(cb.onRemoveSlot.mock.calls).toEqual([[2]]);

    const custom = screen.getByLabelText(CUSTOM_COMMAND_LABEL) as HTMLInputElement;
    expect(custom.value).toBe("claude --fast");
    expect(custom.placeholder).toBe(claude.default_invocation_template);
    fireEvent.change(custom, { target: { value: "claude --slow" } });
    expect(cb.onCustomCommandChange.mock.calls).toEqual([["claude --slow"]]);
  });

  it("has nothing to expand without slots", () => {
    renderCard({ count: 0 });
    expect(screen.queryByRole("button", { name: "Expand slot config" })).toBeNull();
  });
});

describe("CLI card in single-select mode", () => {
  it("is a radio checked for the selected id, chosen by click, Space or Enter", () => {
    const cb = renderCard({ mode: "single-select", count: 1, total: 1, filled: 1, selectedCliId: "claude" });
    const radio = screen.getByRole("radio", { name: "Claude Code" });
    expect(radio.getAttribute("aria-checked")).toBe("true");
    expect(screen.queryByRole("button", { name: /Increment|Decrement|slot config/ })).toBeNull();
    fireEvent.click(radio);
    fireEvent.keyDown(radio, { key: " " });
    fireEvent.keyDown(radio, { key: "Enter" });
    fireEvent.keyDown(radio, { key: "a" });
    expect(cb.onSelect.mock.calls).toEqual([["claude"], ["claude"], ["claude"]]);
  });

  it("is unchecked for another selection, and its install link does not choose it", () => {
    installFakeHost({ open_external: () => null });
    const cb = renderCard({ mode: "single-select", count: 0, total: 1, filled: 1, selectedCliId: "codex", detection: detectionFixture("claude", "not_installed") });
    expect(screen.getByRole("radio").getAttribute("aria-checked")).toBe("false");
    fireEvent.click(screen.getByRole("link", { name: /not installed/ }));
    expect(cb.onSelect).not.toHaveBeenCalled();
  });
});
