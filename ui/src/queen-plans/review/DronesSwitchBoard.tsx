// The quick switches of the hive's drones: each kind on or off, read on first opening.
import { useState } from "react";
import { DRONE_KINDS, type DronesSettings } from "../../contracts/planner";
import { cn } from "../../shell/cn";
import { queenApi } from "../queenApi";
import { smallButton } from "../planUi";

type Kind = (typeof DRONE_KINDS)[number];

export function DronesSwitchBoard({ hiveId }: { hiveId: string }) {
  const [open, setOpen] = useState(false);
  const [settings, setSettings] = useState<DronesSettings | null>(null);
  const [asked, setAsked] = useState(false);

  const toggleOpen = () => {
    setOpen((o) => !o);
    if (asked) return;
    setAsked(true);
    queenApi.droneSettings(hiveId).then(setSettings, () => {});
  };

  const flip = async (kind: Kind) => {
    if (!settings) return;
    const enabled = !settings[kind].enabled;
    const before = settings;
    setSettings({ ...settings, [kind]: { ...settings[kind], enabled } });
    try {
      setSettings(await queenApi.changeDroneSettings(hiveId, { [kind]: { enabled } }));
    } catch {
      setSettings(before);
    }
  };

  return (
    <div className="relative">
      <button type="button" aria-expanded={open} className={smallButton.secondary} onClick={toggleOpen}>
        Drones
      </button>
      {open && (
        <ul aria-label="Drones" className="absolute right-0 z-20 mt-1 w-52 rounded-md border border-neutral-700 bg-neutral-900 p-2 shadow-xl">
          {DRONE_KINDS.map((kind) => (
            <li key={kind} className="flex items-center justify-between py-0.5 text-xs text-neutral-200">
              <span>{kind}</span>
              {settings && (
                <button
                  type="button"
                  role="switch"
                  aria-checked={settings[kind].enabled}
                  aria-label={`Enable ${kind} drone`}
                  className={cn("h-4 w-7 rounded-full p-0.5 transition-colors", settings[kind].enabled ? "bg-emerald-500" : "bg-neutral-700")}
                  onClick={() => void flip(kind)}
                >
                  <span className={cn("block h-3 w-3 rounded-full bg-white transition-transform", settings[kind].enabled && "translate-x-3")} />
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
