// The security pane against a fake service: enrolment, then turning two-factor off,
// which takes the password and a code.
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeFetch } from "../../testing/fakeHost";
import { Toaster } from "../../shell/toast/Toaster";
import { SecurityPane } from "./SecurityPane";

afterEach(cleanup);

const enrolment = { totpURI: "otpauth://totp/Quellorn:ada%40example.com?secret=JBSWY3DPEHPK3PXP", backupCodes: ["aaaa-bbbb"] };

async function enable() {
  fireEvent.click(screen.getByRole("button", { name: "Enable two-factor" }));
  fireEvent.change(screen.getByLabelText("Confirm your password"), { target: { value: "correct horse" } });
  fireEvent.click(screen.getByRole("button", { name: "Continue" }));
  fireEvent.change(await screen.findByLabelText("Authentication code"), { target: { value: "123456" } });
  fireEvent.click(screen.getByRole("button", { name: "Verify and enable" }));
  await screen.findByText("Enabled.");
}

// Each test walks through the enrolment first, which takes a while on a busy machine.
describe("turning two-factor off", { timeout: 30_000 }, () => {
  it.each([
    ["an authenticator code", "654321", "654321"],
    ["a backup code, blanks trimmed", "  aaaa-bbbb ", "aaaa-bbbb"],
  ])("sends the password with %s", async (_label, typed, sent) => {
    const { requests } = installFakeFetch({
      "POST /auth/two-factor/enable": { body: enrolment },
      "POST /auth/two-factor/verify-totp": { body: { status: true } },
      "POST /auth/two-factor/disable": { body: { status: true } },
    });
    render(
      <Toaster>
        <SecurityPane />
      </Toaster>,
    );
    await enable();

    const disable = screen.getByRole("button", { name: "Disable 2FA" }) as HTMLButtonElement;
    fireEvent.change(screen.getByLabelText("Confirm your password to disable"), { target: { value: "correct horse" } });
    expect(disable.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText("Authentication code or backup code"), { target: { value: typed } });
    expect(disable.disabled).toBe(false);
    fireEvent.click(disable);

    await screen.findByText("Currently off.");
    const call = requests.find((r) => r.path === "/auth/two-factor/disable");
    expect(JSON.parse(String(call?.init.body))).toEqual({ password: "correct horse", code: sent });
  });

  it("a refused password or code keeps two-factor on and says so", async () => {
    installFakeFetch({
      "POST /auth/two-factor/enable": { body: enrolment },
      "POST /auth/two-factor/verify-totp": { body: { status: true } },
      "POST /auth/two-factor/disable": { status: 400, body: { code: "INVALID_TWO_FACTOR_CODE", message: "Invalid authentication code" } },
    });
    render(
      <Toaster>
        <SecurityPane />
      </Toaster>,
    );
    await enable();
    fireEvent.change(screen.getByLabelText("Confirm your password to disable"), { target: { value: "correct horse" } });
    fireEvent.change(screen.getByLabelText("Authentication code or backup code"), { target: { value: "000000" } });
    fireEvent.click(screen.getByRole("button", { name: "Disable 2FA" }));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("That password or code didn't match. Please try again."));
    expect(screen.getByText("Enabled.")).toBeTruthy();
  });
});
