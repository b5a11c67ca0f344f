// The application's and the side panels' error boundaries.
import { AlertTriangle } from "lucide-react";
import { Component, type ErrorInfo, type ReactNode } from "react";

interface State {
  error: Error | null;
}

export class AppErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error("[app] uncaught render error", error, info.componentStack);
  }

  render() {
    if (!this.state.error) return this.props.children;
    return (
      <div role="alert" className="flex h-full w-full flex-col items-center justify-center gap-4 bg-neutral-950 p-8 text-neutral-200">
        <AlertTriangle aria-hidden className="h-10 w-10 text-amber-400" />
        <h1 className="text-xl font-semibold">Something went wrong</h1>
        <p className="max-w-lg text-center text-sm text-neutral-400">
          Quellorn hit an unexpected error. Your Hives, recents and Zidoz are saved — reload to pick up where you left off.
        </p>
        <button
          className="rounded-md bg-emerald-500 px-4 py-2 text-sm font-semibold text-neutral-950"
          onClick={() => window.location.reload()}
        >
          Reload Quellorn
        </button>
        <pre className="max-h-[30vh] w-[640px] max-w-[90vw] overflow-auto rounded bg-neutral-900 p-3 font-mono text-xs text-neutral-400">
          {this.state.error.message}
        </pre>
      </div>
    );
  }
}

export class PanelErrorBoundary extends Component<{ title: string; children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: Error) {
    console.error("[shell] panel crashed", this.props.title, error);
  }

  render() {
    if (!this.state.error) return this.props.children;
    return (
      <div role="alert" className="m-3 rounded-md border border-red-800/60 bg-red-950/40 p-3 text-sm text-neutral-200">
        <p className="font-semibold">This panel hit an error.</p>
        <p className="mt-1 font-mono text-xs text-neutral-400">{this.state.error.message}</p>
        <p className="mt-2 text-xs text-neutral-400">
          Switch to another panel and back, or restart the app — the rest of Quellorn keeps running.
        </p>
      </div>
    );
  }
}
