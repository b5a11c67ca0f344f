// A tooltip around one control.
import * as Tooltip from "@radix-ui/react-tooltip";
import type { ReactNode } from "react";

export function Tip({
  label,
  side = "bottom",
  delay,
  children,
}: {
  label: string;
  side?: "top" | "bottom" | "left" | "right";
  delay?: number;
  children: ReactNode;
}) {
  return (
    <Tooltip.Root delayDuration={delay}>
      <Tooltip.Trigger asChild>{children}</Tooltip.Trigger>
      <Tooltip.Portal>
        <Tooltip.Content
          side={side}
          sideOffset={6}
          className="z-[90] rounded bg-neutral-800 px-2 py-1 text-xs text-neutral-100 shadow"
        >
          {label}
        </Tooltip.Content>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
}
