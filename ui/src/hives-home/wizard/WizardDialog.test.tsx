import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../../testing/fakeHost";
import { forgetCliRegistry } from "../../workers-terminals/cliRegistry";
import { CLI_IDS } from "../../workers-terminals/cliRegistry";
import { gridPreset, type LayoutTree } from "./layoutTree";
import { WizardDialog } from "./WizardDialog";
import { useWizardStore } from "./wizardStore";

// A registry of every known CLI in the shape the backend answers.
const registry = () => ({
  schema_version: 1,
  entries: CLI_IDS.map((id) => ({
    id, display_name: id.toUpperCase(), detect_binaries: [id], version_cmd: [id, "--version"], version_regex: "(\\d+\\.\\d+\\.\\d+)",
    default_invocation_template: `${id} --cwd {{cwd}} --model {{model}}`, supported_models: [`${id}-large`, `${id}-small`], capabilities: ["chat"],
    min_version: "1.0.0", homepage_url: `https://example.com/${id}`, install_hint: { macos: "brew", linux: "apt", windows: "winget" },
  })),
});

const initial = useWizardStore.getState();
beforeEach(() => {
  useWizardStore.setState(initial, true);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  delete window.__QUELLORN__;
  forgetCliRegistry();
  vi.restoreAllMocks();
});

describe("WizardDialog", () => {
  it("cannot go on from a folder whose check failed; a checked folder leads to the layout step", async () => {
    const host = installFakeHost({ wizard_draft_save: () => null, default_clone_root: () => "/home/u/src" });
    host.handlers.folder_validate = () => {
      throw "io";
    };
    useWizardStore.setState({ open: true });
    render(<WizardDialog />);
    await useWizardStore.getState().selectFolder("/p/app", "browse");
    await waitFor(() => expect(screen.getByTestId("wizard-folder-validation").textContent).toBe("Could not check this folder: io"));
    expect((screen.getByTestId("wizard-next") as HTMLButtonElement).disabled).toBe(true);
    host.handlers.folder_validate = () => ({ status: "ok", canonical_path: "/p/app", basename: "app" });
    await useWizardStore.getState().selectFolder("/p/app", "browse");
    await waitFor(() => expect(screen.getByTestId("wizard-folder-validation").textContent).toBe("OK · app"));
    fireEvent.click(screen.getByTestId("wizard-next"));
    fireEvent.click(screen.getByTestId("grid-preset-4"));
    fireEvent.click(screen.getByTestId("step2-tab-custom"));
    fireEvent.click(screen.getByTestId("custom-pane-t3"));
    fireEvent.click(screen.getByTestId("custom-split-down"));
    expect(screen.getByTestId("step2-summary").textContent).toContain("5 panes selected");
    expect(screen.getByTestId("step2-summary").textContent).toContain("Source: custom");
  });

  it("shows the clone's progress from well-formed events only", async () => {
    let finish: (path: string) => void = () => {};
    const host = installFakeHost({
      wizard_draft_save: () => null,
      default_clone_root: () => "/home/u/src",
      git_clone: () => new Promise<string>((resolve) => (finish = resolve)),
      folder_validate: () => ({ status: "ok", canonical_path: "/home/u/src/app", basename: "app" }),
    });
    useWizardStore.setState({ open: true });
    render(<WizardDialog />);
    fireEvent.click(screen.getByText(/From Git URL/));
    fireEvent.change(screen.getByPlaceholderText("https://github.com/owner/repo.git"), { target: { value: "https://example.org/app.git" } });
    fireEvent.click(screen.getByText("Clone"));
    await waitFor(() => expect(screen.getByText("Negotiating with remote…")).toBeTruthy());
    await waitFor(() => expect(host.listenerCount("git:clone:progress")).toBe(1));
    host.emit("git:clone:progress", { received_objects: 3, total_objects: 10, received_bytes: 2048 });
    await waitFor(() => expect(screen.getByText("3 / 10 objects · 2.0 KB")).toBeTruthy());
    act(() => {
      host.emit("git:clone:progress", { received_objects: 4.5, total_objects: 10, received_bytes: 4096 });
      host.emit("git:clone:progress", { received_objects: 5 });
    });
    expect(screen.getByText("3 / 10 objects · 2.0 KB")).toBeTruthy();
    act(() => host.emit("git:clone:progress", { received_objects: 6, total_objects: 10, received_bytes: 4096 }));
    await waitFor(() => expect(screen.getByText("6 / 10 objects · 4.0 KB")).toBeTruthy());
    finish("/home/u/src/app");
    await waitFor(() => expect(useWizardStore.getState().step1).toMatchObject({ source: "git-clone", validation: { status: "ok" } }));
  });

  it("fills the name from the folder and warns when it is taken", async () => {
    installFakeHost({
      wizard_draft_save: () => null,
      cli_registry_get: registry,
      cli_detect_all: () => [],
      hive_name_available: () => ({ available: false, suggestion: "app-2" }),
    });
    useWizardStore.setState({
      open: true,
      step: 3,
      step1: { folder_path: "/p/app", source: "browse", init_vrask_memory: true, validation: { status: "ok", canonical_path: "/p/app", basename: "app" } },
    });
    render(<WizardDialog />);
    await waitFor(() => expect((screen.getByTestId("hive-name-input") as HTMLInputElement).value).toBe("app"));
    expect((await screen.findByTestId("wizard-name-taken")).textContent).toBe('Already in use — try "app-2"');
    expect((screen.getByTestId("wizard-launch") as HTMLButtonElement).disabled).toBe(true);
  });

  it("saves the chosen layout as a named preset, offers it in Recent and removes it again", async () => {
    const host = installFakeHost({
      wizard_draft_save: () => null,
      layout_presets_create: (a) => ({ id: "lp_1", created_at: 3, ...(a.input as object) }),
      layout_presets_delete: () => null,
    });
    useWizardStore.setState({ open: true, step: 2 });
    render(<WizardDialog />);
    const save = screen.getByTestId("step2-save-preset") as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.click(screen.getByTestId("grid-preset-6"));
    fireEvent.click(save);
    const confirm = (await screen.findByTestId("save-preset-confirm")) as HTMLButtonElement;
    expect(confirm.disabled).toBe(true);
    fireEvent.change(screen.getByTestId("save-preset-name-input"), { target: { value: "   " } });
    expect(confirm.disabled).toBe(true);
    fireEvent.change(screen.getByTestId("save-preset-name-input"), { target: { value: " Wide " } });
    fireEvent.click(confirm);
    await waitFor(() => expect(screen.queryByTestId("save-preset-confirm")).toBeNull());
    expect(host.callsOf("layout_presets_create")).toEqual([{ input: { name: "Wide", layout_json: JSON.stringify(gridPreset(6)) } }]);
    const choice = screen.getByTestId("layout-choice-lp_1");
    expect(choice.textContent).toBe("Wide");
    expect(choice.getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Delete preset Wide" }));
    expect(screen.queryByTestId("layout-choice-lp_1")).toBeNull();
    expect(host.callsOf("layout_presets_delete")).toEqual([{ id: "lp_1" }]);
  });

  it("asks before discarding progress and resumes a stored draft only on request", async () => {
    const host = installFakeHost({
      wizard_draft_save: () => null,
      wizard_draft_clear: () => null,
      wizard_draft_get: () => ({
        user_id: "local", step: 2, updated_at: 1,
        payload_json: JSON.stringify({
          step: 2,
          step1: { folder_path: "/p/app", source: "browse", init_vrask_memory: true, validation: { status: "ok", canonical_path: "/p/app", basename: "app" } },
          step2: { layout_json: gridPreset(2) as LayoutTree, source: "grid-preset", selected_room_preset_id: null, terminal_count: 2 },
        }),
      }),
    });
    render(<WizardDialog />);
    await useWizardStore.getState().openWizard();
    expect((await screen.findByRole("alertdialog", { name: "Resume previous wizard?" })).textContent).toContain("We can pick up where you left off.");
    fireEvent.click(screen.getByRole("button", { name: "Resume" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(screen.getByTestId("step2-summary").textContent).toContain("2 panes selected");
    fireEvent.click(screen.getByRole("button", { name: "Close wizard" }));
    expect(screen.getByRole("alertdialog", { name: "Discard changes?" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Keep editing" }));
    expect(useWizardStore.getState().open).toBe(true);
    fireEvent.click(screen.getByTestId("wizard-cancel"));
    fireEvent.click(screen.getByRole("button", { name: "Discard" }));
    await waitFor(() => expect(host.callsOf("wizard_draft_clear")).toHaveLength(1));
    expect(useWizardStore.getState()).toMatchObject({ open: false, step: 1, step2: { layout_json: null } });
  });

  it("shows one counter card per CLI whose slot rows and custom command reach the launch", async () => {
    const host = installFakeHost({
      wizard_draft_save: () => null,
      wizard_draft_clear: () => null,
      cli_registry_get: registry,
      cli_detect_all: () => [{ cli_id: "claude", display_name: "CLAUDE", status: "installed", binary_path: "/bin/claude", version: "1.2.3", source: "path", detected_at: 1 }],
      hive_name_available: () => ({ available: true, suggestion: null }),
      hive_launch: (a) => ({ hive_id: (a.config as { hive_id: string }).hive_id, slot_ids: [] }),
      hive_get: () => null,
    });
    useWizardStore.setState({
      open: true,
      step: 3,
      step1: { folder_path: "/p/app", source: "browse", init_vrask_memory: true, validation: { status: "ok", canonical_path: "/p/app", basename: "app" } },
      step2: { layout_json: gridPreset(2) as LayoutTree, source: "grid-preset", selected_room_preset_id: null, terminal_count: 2 },
    });
    render(<WizardDialog />);
    expect(screen.getByTestId("step3-loading").textContent).toBe("Detecting installed CLIs…");
    await screen.findByTestId("cli-card-claude");
    expect(screen.getAllByTestId(/^cli-card-/)).toHaveLength(7);
    expect(screen.getByTestId("cli-card-goose").textContent).toContain("Coming post-MVP");
    fireEvent.click(screen.getByRole("button", { name: "Increment CLAUDE" }));
    fireEvent.click(screen.getByRole("button", { name: "Increment CLAUDE" }));
    expect((screen.getByRole("button", { name: "Increment CODEX" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByTestId("slots-progress-bar").getAttribute("aria-label")).toBe("2 of 2 slots filled");
    fireEvent.click(screen.getByRole("button", { name: "Expand slot config" }));
    const slot2 = screen.getByTestId("cli-slot-claude-2");
    fireEvent.change(slot2.querySelector("select")!, { target: { value: "claude-small" } });
    fireEvent.change(slot2.querySelector("input")!, { target: { value: "web" } });
    fireEvent.change(screen.getByLabelText("Custom command (optional, overrides default)"), { target: { value: "claude --yolo" } });
    const launch = screen.getByTestId("wizard-launch") as HTMLButtonElement;
    await waitFor(() => expect(launch.disabled).toBe(false));
    fireEvent.click(launch);
    await waitFor(() => expect(host.callsOf("hive_launch")).toHaveLength(1));
    expect((host.callsOf("hive_launch")[0]!.config as { slots: unknown }).slots).toEqual([
      { cli_id: "claude", model_variant: null, working_dir: null, custom_command: "claude --yolo" },
      { cli_id: "claude", model_variant: "claude-small", working_dir: "web", custom_command: "claude --yolo" },
    ]);
  });

  it("shows the registry's failure instead of the step", async () => {
    installFakeHost({ wizard_draft_save: () => null, cli_registry_get: () => { throw "registry file is missing"; }, cli_detect_all: () => [] });
    useWizardStore.setState({ open: true, step: 3 });
    render(<WizardDialog />);
    expect((await screen.findByRole("alert")).textContent).toBe("Failed to load CLI registry: registry file is missing");
  });
});
