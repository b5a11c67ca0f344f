// The "New Hive" dialog: folder, layout and agents, then one launch.
import * as RadixDialog from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import type { ReactNode } from "react";
import { buttonClass } from "../../shell/Dialog";
import { StepAgents } from "./StepAgents";
import { StepFolder } from "./StepFolder";
import { StepLayout } from "./StepLayout";
import { launchHintOf, launchableOf, useWizardStore } from "./wizardStore";

export { PALETTE } from "./StepAgents";

const STEPS = ["Folder", "Layout", "Agents"] as const;

/** A question laid over the wizard; the wizard stays mounted underneath with all its state. */
function Overlay({ title, text, testId, children }: { title: string; text: string; testId: string; children: ReactNode }) {
  return (
    <div className="absolute inset-0 z-10 flex items-center justify-center rounded-xl bg-black/60">
      <div role="alertdialog" aria-modal="true" aria-labelledby={`${testId}-title`} aria-describedby={`${testId}-text`} data-testid={testId}
        className="w-[22rem] rounded-lg border border-neutral-700 bg-neutral-900 p-4 shadow-xl">
        <h3 id={`${testId}-title`} className="text-base font-semibold text-neutral-100">{title}</h3>
        <p id={`${testId}-text`} className="mt-1 text-neutral-400">{text}</p>
        <div className="mt-4 flex justify-end gap-2">{children}</div>
      </div>
    </div>
  );
}

export function WizardDialog() {
  const s = useWizardStore();
  const launchable = launchableOf(s);
  const launchHint = s.step === 3 ? launchHintOf(s) : null;
  const canNext = s.step === 1 ? s.step1.validation.status === "ok" : s.step2.layout_json !== null;
  return (
    <RadixDialog.Root open={s.open} onOpenChange={(open) => !open && s.requestClose()}>
      <RadixDialog.Portal>
        <RadixDialog.Overlay className="fixed inset-0 z-50 bg-black/60" />
        <RadixDialog.Content data-testid="new-hive-wizard" aria-describedby={undefined}
          className="fixed left-1/2 top-1/2 z-50 flex h-[min(560px,calc(100vh-32px))] w-[min(720px,calc(100vw-32px))] -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border border-neutral-800 bg-neutral-900 text-sm text-neutral-200 shadow-2xl">
          <header className="flex items-center gap-4 border-b border-neutral-800 px-5 py-3">
            <RadixDialog.Title className="text-base font-semibold text-neutral-100">New Hive</RadixDialog.Title>
            <ol aria-label="Wizard progress" className="flex gap-3 text-xs">
              {STEPS.map((name, i) => (
                <li key={name} aria-current={s.step === i + 1 ? "step" : undefined} className={s.step === i + 1 ? "text-emerald-400" : s.step > i + 1 ? "text-neutral-300" : "text-neutral-600"}>
                  {s.step > i + 1 ? "✓ " : ""}{name}
                </li>
              ))}
            </ol>
            <button type="button" aria-label="Close wizard" className="ml-auto rounded p-1 hover:bg-neutral-800" onClick={s.requestClose}><X className="h-4 w-4" /></button>
          </header>
          <div className="min-h-0 flex-1 overflow-auto px-5 py-4">
            {s.step === 1 ? <StepFolder /> : s.step === 2 ? <StepLayout /> : <StepAgents />}
          </div>
          <footer className="flex items-center gap-2 border-t border-neutral-800 px-5 py-3">
            <button type="button" className={buttonClass.secondary} data-testid="wizard-cancel" onClick={s.requestClose}>Cancel</button>
            <div className="flex-1" />
            {launchHint && <p id="wizard-launch-hint" data-testid="wizard-launch-hint" className="text-xs text-neutral-400">{launchHint}</p>}
            {s.step > 1 && <button type="button" className={buttonClass.secondary} data-testid="wizard-back" onClick={() => s.setStep((s.step - 1) as 1 | 2)}>Back</button>}
            {s.step < 3 ? (
              <button type="button" className={buttonClass.primary} data-testid="wizard-next" disabled={!canNext} onClick={() => s.setStep((s.step + 1) as 2 | 3)}>Next</button>
            ) : (
              <button type="button" className={buttonClass.primary} data-testid="wizard-launch" disabled={!launchable || s.launching}
                aria-describedby={launchHint ? "wizard-launch-hint" : undefined} onClick={() => void s.launch()}>
                {s.launching ? "Launching…" : "Launch Hive"}
              </button>
            )}
          </footer>
          {s.launchError && <p role="alert" data-testid="wizard-launch-error" className="px-5 pb-3 text-red-400">{s.launchError}</p>}
          {s.resumePromptVisible && (
            <Overlay title="Resume previous wizard?" text="You closed the wizard mid-flow. We can pick up where you left off." testId="wizard-resume-prompt">
              <button type="button" className={buttonClass.secondary} onClick={() => void s.discardDraft()}>Start fresh</button>
              <button type="button" className={buttonClass.primary} onClick={s.resumeDraft}>Resume</button>
            </Overlay>
          )}
          {s.discardConfirmVisible && (
            <Overlay title="Discard changes?" text="Your wizard progress will be lost." testId="wizard-discard-confirm">
              <button type="button" className={buttonClass.secondary} onClick={s.hideDiscardConfirm}>Keep editing</button>
              <button type="button" className={buttonClass.danger} onClick={() => {
                void s.discardDraft();
                s.closeWizard();
              }}>Discard</button>
            </Overlay>
          )}
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}
