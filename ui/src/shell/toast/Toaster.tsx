// Toasts: a provider that keeps the visible ones, stacked at the bottom right.
import * as RadixToast from "@radix-ui/react-toast";
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from "react";
import { cn } from "../cn";

export type ToastVariant = "default" | "success" | "warning" | "error" | "queen";

export interface ToastInput {
  title?: string;
  description?: string;
  variant?: ToastVariant;
  action?: { label: string; onClick: () => void };
  duration?: number;
}

interface ToastEntry extends ToastInput {
  id: string;
}

export interface ToastApi {
  toast(input: ToastInput): string;
  dismiss(id: string): void;
}

const ToastContext = createContext<ToastApi | null>(null);

export function useToast(): ToastApi {
  const api = useContext(ToastContext);
  if (!api) throw new Error("useToast must be used inside <Toaster> provider");
  return api;
}

const VARIANT_CLASSES: Record<ToastVariant, string> = {
  default: "border-neutral-700 bg-neutral-900",
  success: "border-emerald-700/70 bg-emerald-950",
  warning: "border-amber-700/70 bg-amber-950",
  error: "border-red-700/70 bg-red-950",
  queen: "border-yellow-600/70 bg-yellow-950",
};

export function Toaster({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<ToastEntry[]>([]);
  const dismiss = useCallback((id: string) => setToasts((list) => list.filter((t) => t.id !== id)), []);
  const toast = useCallback((input: ToastInput) => {
    const id = crypto.randomUUID();
    setToasts((list) => [...list, { ...input, id }]);
    return id;
  }, []);
  const api = useMemo(() => ({ toast, dismiss }), [toast, dismiss]);

  return (
    <ToastContext.Provider value={api}>
      <RadixToast.Provider swipeDirection="right" duration={4000} label="Notifications">
        {children}
        {toasts.map((t) => (
          <RadixToast.Root
            key={t.id}
            duration={t.duration}
            data-variant={t.variant ?? "default"}
            onOpenChange={(open) => {
              if (!open) dismiss(t.id);
            }}
            className={cn(
              "pointer-events-auto w-80 rounded-lg border px-4 py-3 text-sm text-neutral-100 shadow-lg",
              VARIANT_CLASSES[t.variant ?? "default"],
            )}
          >
            {t.title && <RadixToast.Title className="font-semibold">{t.title}</RadixToast.Title>}
            {t.description && (
              <RadixToast.Description className="mt-1 text-neutral-300 [overflow-wrap:anywhere]">{t.description}</RadixToast.Description>
            )}
            {t.action && (
              <RadixToast.Action altText={t.action.label} asChild>
                <button className="mt-2 rounded bg-neutral-800 px-2 py-1 text-xs" onClick={t.action.onClick}>
                  {t.action.label}
                </button>
              </RadixToast.Action>
            )}
          </RadixToast.Root>
        ))}
        <RadixToast.Viewport className="fixed bottom-10 right-4 z-[100] flex flex-col gap-2 outline-none" />
      </RadixToast.Provider>
    </ToastContext.Provider>
  );
}
