// Calls to the service's account endpoints, with the bearer header while a token is
// held and cookies sent along.
import { serviceConfig } from "../config/service";
import type { z } from "zod";
import { useSessionStore } from "./sessionStore";

export class AuthApiError extends Error {
  readonly status: number;
  constructor(status: number, message: string) {
    super(message);
    this.name = "AuthApiError";
    this.status = status;
  }
}

/** The Authorization header for the current session token, when there is one. */
export function bearerHeaders(): Record<string, string> {
  const token = useSessionStore.getState().token;
  return typeof token === "string" && token !== "" ? { Authorization: `Bearer ${token}` } : {};
}

export interface ServiceRequest {
  method?: "GET" | "POST";
  body?: unknown;
  bearer?: boolean;
}

/** fetch below the API base, with cookies, JSON body and (unless `bearer` is false) the bearer header. */
export function serviceFetch(path: string, { method = "POST", body, bearer = true }: ServiceRequest = {}): Promise<Response> {
  const headers: Record<string, string> = bearer ? bearerHeaders() : {};
  const init: RequestInit = { method, headers, credentials: "include" };
  if (body !== undefined) {
    headers["Content-Type"] = "application/json";
    init.body = typeof body === "string" ? body : JSON.stringify(body);
  }
  return fetch(`${serviceConfig.apiBase}${path}`, init);
}

export async function postAndParse<S extends z.ZodType>(path: string, body: unknown, schema: S): Promise<z.infer<S>> {
  const response = await serviceFetch(path, { body });
  if (!response.ok) throw new AuthApiError(response.status, `auth-api error ${response.status} for ${path}`);
  return schema.parse(await response.json());
}

export async function postWithoutResult(path: string, body: unknown): Promise<void> {
  const response = await serviceFetch(path, { body });
  if (!response.ok) throw new AuthApiError(response.status, `auth-api error ${response.status} for ${path}`);
}

export async function getAndParse<S extends z.ZodType>(path: string, schema: S): Promise<z.infer<S>> {
  const response = await serviceFetch(path, { method: "GET" });
  if (!response.ok) throw new AuthApiError(response.status, `auth-api error ${response.status} for ${path}`);
  return schema.parse(await response.json());
}
