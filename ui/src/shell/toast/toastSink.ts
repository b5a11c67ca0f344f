// One process-wide way for code outside the component tree to raise a toast. The main
// screen registers it while mounted; only the latest registration counts.
import type { ToastVariant } from "./Toaster";

export type ToastSink = (toast: { title: string; description?: string; variant?: ToastVariant }) => void;

let sink: ToastSink | null = null;

export function registerToastSink(next: ToastSink): () => void {
  sink = next;
  return () => {
    if (sink === next) sink = null;
  };
}

export function shellToast(toast: Parameters<ToastSink>[0]): void {
  sink?.(toast);
}
