import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../../testing/fakeHost";
import { forgetCliRegistry } from "../../workers-terminals/cliRegistry";
import { WizardDialog } from "./WizardDialog";
import { useWizardStore } from "./wizardStore";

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

  it("fills the name from the folder and warns when it is taken", async () => {
    installFakeHost({
      wizard_draft_save: () => null,
      cli_registry_get: () => ({ schema_version: 1, entries: [] }),
      cli_detect_all: () => [],
      hive_name_available: () => ({ available: false, suggestion: "app-2" }),
    });
    useWizardStore.setState({
      open: true,
      step: 3,
      step1: { folder_path: "/p/app", source: "browse", init_vrask_memory: true, validation: { status: "ok", canonical_path: "/p/app", basename: "app" } },
    });
    render(<WizardDialog />);
    await waitFor(() => expect((screen.getByTestId("wizard-hive-name") as HTMLInputElement).value).toBe("app"));
    expect((await screen.findByTestId("wizard-name-taken")).textContent).toBe('Already in use — try "app-2"');
    expect((screen.getByTestId("wizard-launch") as HTMLButtonElement).disabled).toBe(true);
  });
});
