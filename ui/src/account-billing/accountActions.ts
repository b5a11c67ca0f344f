// The account's own calls: password reset, two-factor enrolment and account deletion.
import { AccountDeletionAnswerSchema, TwoFactorEnrolmentSchema } from "../contracts/service";
import { postAndParse, postWithoutResult } from "./authApi";

export const requestPasswordReset = (email: string) => postWithoutResult("/auth/request-password-reset", { email });
export const resetPassword = (newPassword: string, token: string) =>
  postWithoutResult("/auth/reset-password", { newPassword, token });
export const enableTwoFactor = (password: string) =>
  postAndParse("/auth/two-factor/enable", { password }, TwoFactorEnrolmentSchema);
export const verifyTwoFactorCode = (code: string) => postWithoutResult("/auth/two-factor/verify-totp", { code });
/** `code` is a current authenticator code or one of the backup codes. */
export const disableTwoFactor = (password: string, code: string) =>
  postWithoutResult("/auth/two-factor/disable", { password, code: code.trim() });
export const deleteAccount = (confirmEmail: string) =>
  postAndParse("/account/delete", { confirm_email: confirmEmail }, AccountDeletionAnswerSchema);

/** The deletion field's rule: the typed text names the account, whatever its case and blanks. */
export function deletionConfirmed(typed: string, accountEmail: string): boolean {
  return typed.trim().toLowerCase() === accountEmail.trim().toLowerCase();
}
