// Subscription, wallet, billing portal, top-ups and hive registration.
import { PortalAnswerSchema, SubscriptionSchema, TopUpAnswerSchema, WalletSchema } from "../contracts/service";
import type { Subscription, Wallet } from "../contracts/service";
import { serviceFetch } from "./authApi";
import { serviceConfig } from "../config/service";
import { shellApi } from "../shell/shellApi";

export class AccountApiError extends Error {
  readonly status: number;
  constructor(status: number, message: string) {
    super(message);
    this.name = "AccountApiError";
    this.status = status;
  }
}

export class BillingApiError extends Error {
  readonly status: number;
  readonly body: unknown;
  readonly code: unknown;
  constructor(status: number, body: unknown) {
    const message =
      typeof body === "string"
        ? body
        : typeof (body as { message?: unknown } | null)?.message === "string"
          ? (body as { message: string }).message
          : `billing-api error ${status}`;
    super(message);
    this.name = "BillingApiError";
    this.status = status;
    this.body = body;
    this.code = body !== null && typeof body === "object" ? (body as { code?: unknown }).code : undefined;
  }
}

export class HiveApiError extends Error {
  readonly status: number;
  constructor(status: number) {
    super(`hive-api error ${status}`);
    this.name = "HiveApiError";
    this.status = status;
  }
}

async function read<T>(path: string, parse: (value: unknown) => T): Promise<T> {
  const response = await serviceFetch(path, { method: "GET" });
  if (!response.ok) throw new AccountApiError(response.status, `account-api error ${response.status} for ${path}`);
  return parse(await response.json());
}

export const fetchSubscription = (): Promise<Subscription> => read("/billing/subscription", (v) => SubscriptionSchema.parse(v));
export const fetchWallet = (): Promise<Wallet> => read("/honey/wallet", (v) => WalletSchema.parse(v));

export async function openBillingPortal(): Promise<void> {
  const response = await serviceFetch("/billing/portal");
  if (!response.ok) throw new AccountApiError(response.status, `billing-portal error ${response.status}`);
  const { url } = PortalAnswerSchema.parse(await response.json());
  await shellApi.openExternal(url);
}

async function readBillingBody(response: Response): Promise<unknown> {
  try {
    if ((response.headers.get("content-type") ?? "").includes("application/json")) return await response.json();
    return await response.text();
  } catch {
    return null;
  }
}

/** Posts a top-up ({amount_usd} or {honey}) and opens the payment page. */
export async function topUp(request: { amount_usd: number } | { honey: number }): Promise<void> {
  const response = await serviceFetch("/billing/honey-topup", { body: request });
  if (!response.ok) throw new BillingApiError(response.status, await readBillingBody(response));
  const { url } = TopUpAnswerSchema.parse(await response.json());
  await shellApi.openExternal(url);
}

export function isCustomTopupDisabled(error: unknown): boolean {
  if (!(error instanceof BillingApiError) || error.status !== 404) return false;
  if (typeof error.body === "string") return error.body.includes("custom_topup_disabled");
  return (error.body as { error_code?: unknown } | null)?.error_code === "custom_topup_disabled";
}

export interface HiveRegistration {
  id: string;
  name: string;
  path: string;
  color?: string;
}

/** The registration body: the colour only when it is a six-digit hexadecimal colour. */
export function hiveRegistration(hive: { id: string; name: string; path: string; color: string }): HiveRegistration {
  const body: HiveRegistration = { id: hive.id, name: hive.name, path: hive.path };
  if (/^#[0-9a-fA-F]{6}$/.test(hive.color)) body.color = hive.color;
  return body;
}

export async function registerHive(hive: { id: string; name: string; path: string; color: string }): Promise<void> {
  const response = await serviceFetch("/hives", { body: hiveRegistration(hive) });
  if (!response.ok) throw new HiveApiError(response.status);
}

export async function openLandingPage(path: string): Promise<void> {
  await shellApi.openExternal(`${serviceConfig.landingBase}${path}`);
}
