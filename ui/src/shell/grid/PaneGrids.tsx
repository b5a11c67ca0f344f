// One grid host per open hive, in tab order; only the current hive's is shown.
import { useShallow } from "zustand/react/shallow";
import { useOpenHivesStore } from "../hives/openHivesStore";
import { registerBuiltinWidgets } from "./builtinWidgets";
import { PaneGridHost } from "./PaneGridHost";

registerBuiltinWidgets();

export function PaneGrids({ visible }: { visible: boolean }) {
  const { hives, currentHiveId } = useOpenHivesStore(
    useShallow((s) => ({ hives: s.hives, currentHiveId: s.currentHiveId })),
  );
  return (
    // Hidden grids keep a real size (invisible, not undisplayed): a grid laid out at
    // zero size splits its panes unevenly once shown, and its terminals cannot fit.
    <div className={visible ? "relative min-h-0 flex-1" : "absolute inset-0"} data-grid-hidden={!visible} aria-hidden={!visible} data-testid="pane-grids">
      {hives.map((h) => (
        <PaneGridHost key={h.id} hiveId={h.id} layoutJson={h.layoutJson} visible={visible && h.id === currentHiveId} />
      ))}
    </div>
  );
}
