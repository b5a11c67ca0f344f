// One subscription to "deep-link://new-url" for the page's whole life. The host holds
// the links of the program's own start (and of early hand-overs) until the first
// listener appears and gives them to it, so the subscription must not be dropped and
// made again when the host component re-mounts: links that arrive while no handler is
// attached wait here for the next one.
import { isDesktop, listen } from "../contracts/bridge";

type LinkHandler = (url: string) => void;

let subscription: Promise<unknown> | null = null;
let handler: LinkHandler | null = null;
const waiting: string[] = [];

function deliver(url: string) {
  if (handler) handler(url);
  else waiting.push(url);
}

export function attachDeepLinkHandler(next: LinkHandler): () => void {
  handler = next;
  while (waiting.length > 0 && handler === next) next(waiting.shift()!);
  if (subscription === null && isDesktop()) {
    subscription = listen<unknown>("deep-link://new-url", (event) => {
      const payload = Array.isArray(event.payload) ? event.payload : [];
      for (const url of payload) if (typeof url === "string") deliver(url);
    }).catch((error) => {
      console.error("[auth] could not listen for deep links", error);
      subscription = null;
    });
  }
  return () => {
    if (handler === next) handler = null;
  };
}
