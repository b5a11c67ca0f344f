// The remote service's messages that the sign-in, account and billing screens read.
// "Loose" objects keep members they do not name, as the service may add some.
import { z } from "./zodSetup";

export const UserSchema = z.looseObject({
  id: z.string(),
  email: z.email(),
  name: z.string().nullable().optional(),
});

export const SignInAnswerSchema = z.looseObject({
  token: z.string().optional(),
  user: UserSchema,
});

export const SessionAnswerSchema = z
  .object({
    session: z.looseObject({ token: z.string() }),
    user: UserSchema,
  })
  .nullable();

export const HandoffExchangeAnswerSchema = z.object({
  token: z.string().min(1),
  user: z.object({ id: z.string(), email: z.email(), name: z.string().nullable() }),
});

export const HandoffCallbackSchema = z.object({
  code: z.string().min(1),
  state: z.string().min(16).max(255),
});

export const CookieCallbackSchema = z
  .object({
    status: z.enum(["ok", "error"]),
    error: z.string().max(200).optional(),
  })
  .refine((value) => value.status !== "error" || value.error !== undefined, {
    message: "error is required when status is 'error'",
  });

export const TwoFactorEnrolmentSchema = z.object({
  totpURI: z.string().min(1),
  backupCodes: z.array(z.string()).min(1),
});

export const AccountDeletionAnswerSchema = z.object({
  deleted: z.literal(true),
  subscription_canceled: z.boolean(),
});

export const SubscriptionSchema = z.object({
  status: z.enum(["active", "past_due", "canceled", "incomplete", "none"]),
  plan_id: z.enum(["starter", "pro", "team"]).nullable(),
  billing_period: z.enum(["month", "year"]).nullable(),
  current_period_end: z.iso.datetime({ offset: true }).nullable(),
  cancel_at_period_end: z.boolean(),
  honey_per_period: z.int().nullable(),
});

export const WalletTransactionSchema = z.object({
  id: z.string(),
  type: z.enum(["renewal", "topup", "consumption", "refund"]),
  amount: z.int(),
  reason: z.string().nullable(),
  created_at: z.iso.datetime({ offset: true }),
});

export const WalletSchema = z.object({
  total: z.int().min(0),
  plan: z.int().min(0),
  topup: z.int().min(0),
  honey_used_this_period: z.int().min(0),
  recent: z.array(WalletTransactionSchema),
});

export const TopUpAnswerSchema = z.object({ url: z.string(), honey_to_credit: z.int() });
export const PortalAnswerSchema = z.object({ url: z.string() });

export type SessionUser = { id: string; email: string; name: string | null };
export type Subscription = z.infer<typeof SubscriptionSchema>;
export type Wallet = z.infer<typeof WalletSchema>;
export type WalletTransaction = z.infer<typeof WalletTransactionSchema>;
