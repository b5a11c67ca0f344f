// Markdown that comes from the planner service (drone reports). Raw HTML in it is dropped,
// never rendered; links and images stay text, so a report can neither run script, load
// remote content nor navigate the program's window away.
import ReactMarkdown, { type Components } from "react-markdown";

const COMPONENTS: Components = {
  a: ({ children, href }) => (
    <span className="text-sky-300 underline decoration-dotted" title={href}>
      {children}
    </span>
  ),
  img: ({ alt }) => <span className="text-neutral-400">[{alt ?? "image"}]</span>,
};

export function SafeMarkdown({ text }: { text: string }) {
  return (
    <div className="review-markdown prose-sm text-xs leading-relaxed text-neutral-300 [&_h2]:mt-2 [&_h2]:font-semibold [&_li]:ml-4 [&_li]:list-disc [&_code]:rounded [&_code]:bg-neutral-800 [&_code]:px-1">
      <ReactMarkdown skipHtml components={COMPONENTS}>
        {text}
      </ReactMarkdown>
    </div>
  );
}
