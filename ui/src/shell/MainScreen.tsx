// The main screen: title bar, the frame with the current hive's area, the overlays
// and the status bar.
import { useEffect } from "react";
import { useShallow } from "zustand/react/shallow";
import { useWalletPolling } from "../account-billing/walletPolling";
import { SettingsDialog } from "../account-billing/settings/SettingsDialog";
import { registerSourceControlPanes, useSourceControlCommands } from "../git-search/scm/scmCommands";
import { registerSearchPane, useSearchCommands } from "../git-search/search/searchCommands";
import { useNavigationCommands } from "../git-search/navigation/navigationCommands";
import { QuickOpenDialog } from "../git-search/navigation/QuickOpenDialog";
import { SymbolNavigatorHost } from "../git-search/navigation/SymbolNavigator";
import { useQuickOpenIndexing } from "../git-search/navigation/quickOpenIndexing";
import { HomeScreen } from "../hives-home/HomeScreen";
import { WizardDialog } from "../hives-home/wizard/WizardDialog";
import { useWizardStore } from "../hives-home/wizard/wizardStore";
import { TaskBoard } from "../tasks/TaskBoard";
import { TaskDetailDrawer } from "../tasks/TaskDetailDrawer";
import { registerTasksPane } from "../tasks/tasksPane";
import { registerEditorFilesPanes } from "../editor-files/registerPanes";
import { registerMemoryPanes } from "../memory/memoryWidgets";
import { useEditorCommands } from "../editor-files/editorRouting";
import { useHomeBoardCommands } from "../tasks/taskCommands";
import { useFocusedTaskAutoStart } from "../tasks/autoStart";
import { useAddWorkerCommand } from "../workers-terminals/addWorker/addWorkerCommand";
import { HotAddWorkerHost } from "../workers-terminals/addWorker/HotAddWorkerHost";
import { installWindowCloseGuard } from "./closeGuard/closeGuards";
import { StopWorkDialog } from "./closeGuard/StopWorkDialog";
import { HiveConnections } from "../queen-plans/HiveConnections";
import { registerPlannerPanes } from "../queen-plans/paneWidgets";
import { PermissionsDialog } from "../queen-plans/permissions/PermissionsDialog";
import { PermissionToasts } from "../queen-plans/drawer/PermissionToasts";
import { CommandPalette } from "./commands/CommandPalette";
import { useWorkspaceCommands } from "./commands/shellCommands";
import { AppFrame } from "./frame/AppFrame";
import { useTaskPanelStore } from "./frame/frameStores";
import { ResizeHandle } from "./frame/ResizeHandle";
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
registerSearchPane();
registerMemoryPanes();
registerPlannerPanes();

const openWizard = () => void useWizardStore.getState().openWizard();

// The board under the grid, as high as its divider was last dragged (never more than
// most of the area, so the grid keeps room for its panes).
function TaskPanel({ hiveId }: { hiveId: string }) {
  const { height, setHeight } = useTaskPanelStore(useShallow((s) => ({ height: s.height, setHeight: s.setHeight })));
  return (
    <div className="relative flex min-h-0 shrink-0 flex-col border-t border-neutral-800" style={{ height, maxHeight: "70%" }} data-hive-id={hiveId}>
      <ResizeHandle label="Resize task board" edge="top" size={height} setSize={setHeight} />
      <TaskBoard hiveId={hiveId} />
    </div>
  );
}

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
        <TaskPanel hiveId={hive.id} />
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
  useSearchCommands();
  useNavigationCommands();
  useQuickOpenIndexing();
  useFocusedTaskAutoStart();
  useWalletPolling();
  // Only the main screen has terminals; elsewhere the window closes without a question.
  useEffect(() => installWindowCloseGuard(), []);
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
      <QuickOpenDialog />
      <SymbolNavigatorHost />
      <WizardDialog />
      <TaskDetailDrawer />
      <HotAddWorkerHost />
      <StopWorkDialog />
      <HiveConnections />
      <PermissionsDialog />
      <PermissionToasts />
      <StatusBar />
    </div>
  );
}
