// The system folder picker through the host's dialog; a cancel answers null.
import { invoke } from "../contracts/bridge";

export async function pickFolder(): Promise<string | null> {
  try {
    const picked = await invoke("plugin:dialog|open", { options: { directory: true, multiple: false } });
    return typeof picked === "string" && picked !== "" ? picked : null;
  } catch (error) {
    console.error("[wizard] open folder picker failed", error);
    return null;
  }
}
