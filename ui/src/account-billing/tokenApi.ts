// The backend's session-token commands, wrapped so that no flow ever fails on them: a
// token that cannot be read means signed out; one that cannot be stored or cleared
// only loses the remembered sign-in.
import { invoke } from "../contracts/bridge";

export async function readStoredToken(): Promise<string | null> {
  try {
    const token = await invoke<unknown>("auth_token_get");
    return typeof token === "string" ? token : null;
  } catch {
    return null;
  }
}

export async function storeToken(token: string): Promise<void> {
  try {
    await invoke("auth_token_set", { token });
  } catch {
    // ignored: the in-memory session still changes
  }
}

export async function clearStoredToken(): Promise<void> {
  try {
    await invoke("auth_token_clear");
  } catch {
    // ignored: the in-memory session still changes
  }
}
