// Small pieces the planner's screens share: the status dot, a card's frame and its error line.
import type { ReactNode } from "react";
import { cn } from "../shell/cn";

export type DotTone = "queen" | "jade" | "red" | "neutral";

const DOT_TONES: Record<DotTone, string> = {
  queen: "bg-amber-400",
  jade: "bg-emerald-400",
  red: "bg-red-400",
  neutral: "bg-neutral-500",
};

export function StatusDot({ tone, pulse = false, label }: { tone: DotTone; pulse?: boolean; label?: string }) {
  return (
    <span
      {...(label !== undefined ? { role: "img", "aria-label": label } : { "aria-hidden": true })}
      className={cn("inline-block h-2 w-2 shrink-0 rounded-full", DOT_TONES[tone], pulse && "animate-pulse")}
    />
  );
}

export function CardFrame({ label, title, children }: { label: string; title: string; children: ReactNode }) {
  return (
    <section aria-label={label} className="rounded-lg border border-amber-700/50 bg-neutral-950/70 p-3 text-sm text-neutral-200">
      <h3 className="mb-2 font-semibold text-amber-200">{title}</h3>
      {children}
    </section>
  );
}

export function ErrorLine({ error }: { error: string | null }) {
  if (!error) return null;
  return (
    <p role="alert" className="mt-2 text-xs text-red-300">
      {error}
    </p>
  );
}

export const smallButton = {
  primary:
    "rounded-md bg-amber-400 px-2.5 py-1 text-xs font-semibold text-neutral-950 hover:bg-amber-300 disabled:cursor-not-allowed disabled:opacity-50",
  secondary:
    "rounded-md border border-neutral-700 bg-neutral-800 px-2.5 py-1 text-xs text-neutral-200 hover:bg-neutral-700 disabled:cursor-not-allowed disabled:opacity-50",
} as const;

export const fieldClass =
  "w-full rounded-md border border-neutral-700 bg-neutral-950 px-2 py-1.5 text-sm text-neutral-100 outline-none focus:border-amber-500";

export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
