// A hive's colour as the shell paints it.
const SWATCHES: Record<string, string> = {
  jade: "var(--jade-400)",
  queen: "var(--queen-300)",
  sky: "var(--sky-400)",
  yellow: "var(--yellow-400)",
  red: "var(--red-400)",
  cream: "var(--cream-200)",
  neutral: "var(--neutral-300)",
};

export function hiveColorSwatch(color: string): string {
  if (/^#[0-9A-Fa-f]{6}$/.test(color)) return color;
  return SWATCHES[color] ?? "var(--jade-400)";
}
