// The main screen: title bar, the frame with the current hive's area, the overlays
// and the status bar.
import { useShallow } from "zustand/react/shallow";
import { useWalletPolling } from "../account-billing/walletPolling";
import { SettingsDialog } from "../account-billing/settings/SettingsDialog";
import { registerSourceControlPanes, useSourceControlCommands } from "../git-search/scm/scmCommands";
import { HomeScreen } from "../hives-home/HomeScreen";
import { WizardDialog } from "../hives-home/wizard/WizardDialog";
import { useWizardStore } from "../hives-home/wizard/wizardStore";
import { TaskBoard } from "../tasks/TaskBoard";
import { TaskDetailDrawer } from "../tasks/TaskDetailDrawer";
import { registerTasksPane } from "../tasks/tasksPane";
import { registerEditorFilesPanes } from "../editor-files/registerPanes";
import { useEditorCommands } from "../editor-files/editorRouting";
import { useHomeBoardCommands } from "../tasks/taskCommands";
import { useFocusedTaskAutoStart } from "../tasks/autoStart";
import { useAddWorkerCommand } from "../workers-terminals/addWorker/addWorkerCommand";
import { HotAddWorkerHost } from "../workers-terminals/addWorker/HotAddWorkerHost";
import { CommandPalette } from "./commands/CommandPalette";
import { useWorkspaceCommands } from "./commands/shellCommands";
import { AppFrame } from "./frame/AppFrame";
import { HivePaneContextMenu } from "./grid/HivePaneContextMenu";
import { PaneGrids } from "./grid/PaneGrids";
import { currentHive, isHiveViewVisible, useOpenHivesStore } from "./hives/openHivesStore";
import { useMainScreenEffects } from "./mainScreenEffects";
import { StatusBar } from "./statusbar/StatusBar";
import { TitleBar } from "./titlebar/TitleBar";
import { useToast } from "./toast/Toaster";

registerTasksPane();
registerEditorFilesPanes();
registerSourceControlPanes();

const openWizard = () => void useWizardStore.getState().openWizard();

function MainArea() {
  const { visible, hive } = useOpenHivesStore(
    useShallow((s) => ({ visible: isHiveViewVisible(s), hive: currentHive(s) })),
  );
  const shown = visible && hive !== null && hive !== undefined;
  // The grids stay mounted under the home screen so their panes keep running. The area
  // may be narrower than the board's columns (which then scroll): it never reaches under
  // the sidebars.
  return (
    <div className="relative flex min-h-0 min-w-0 flex-1 flex-col">
      <HivePaneContextMenu>
        <PaneGrids visible={shown} />
      </HivePaneContextMenu>
      {shown ? (
        <div className="flex h-2/5 min-h-0 flex-col border-t border-neutral-800" data-hive-id={hive.id}>
          <TaskBoard hiveId={hive.id} />
        </div>
      ) : (
        <HomeScreen />
      )}
    </div>
  );
}

export function MainScreen() {
  const { toast } = useToast();
  useMainScreenEffects(toast);
  useWorkspaceCommands();
  useEditorCommands();
  useAddWorkerCommand();
  useHomeBoardCommands();
  useSourceControlCommands();
  useFocusedTaskAutoStart();
  useWalletPolling();
  return (
    <div className="flex h-full w-full flex-col bg-neutral-950 font-sans text-neutral-200 antialiased" data-testid="main-screen">
      <TitleBar onNewHive={openWizard} />
      <div className="flex min-h-0 flex-1">
        <AppFrame>
          <section aria-label="Main" className="flex min-h-0 min-w-0 flex-1">
            <MainArea />
          </section>
        </AppFrame>
      </div>
      <SettingsDialog />
      <CommandPalette />
      <WizardDialog />
      <TaskDetailDrawer />
      <HotAddWorkerHost />
      <StatusBar />
    </div>
  );
}
