// The icon of a file or folder, shared by the tree's rows and the editor's tabs.
import {
  Braces, CodeXml, FileBraces, FileCog, FileText, FileTypeCorner, Folder, FolderOpen, Hash, Image, Settings, Terminal,
  type LucideIcon,
} from "lucide-react";
import { extensionOf } from "./treePaths";

const BY_EXTENSION: [LucideIcon, string[]][] = [
  [CodeXml, ["ts", "tsx", "js", "jsx", "mjs", "cjs", "rs", "go", "py", "rb", "java", "cpp", "c", "h", "hpp", "cs", "swift"]],
  [FileBraces, ["json", "jsonc"]],
  [Braces, ["yaml", "yml", "toml"]],
  [Terminal, ["sh", "bash", "zsh", "fish", "ps1", "cmd", "bat"]],
  [Settings, ["ini", "cfg", "conf"]],
  [FileCog, ["env"]],
  [Hash, ["css", "scss", "sass", "less"]],
  [FileTypeCorner, ["html", "htm", "xml"]],
  [Image, ["png", "jpg", "jpeg", "gif", "webp", "svg", "ico"]],
];

const ICONS = new Map<string, LucideIcon>(BY_EXTENSION.flatMap(([icon, exts]) => exts.map((ext) => [ext, icon] as const)));

/** The icon of a file by its extension; text files and unknown extensions get the text icon. */
export function fileIcon(path: string): LucideIcon {
  return ICONS.get(extensionOf(path)) ?? FileText;
}

export function EntryIcon({ path, folder, expanded }: { path: string; folder: boolean; expanded?: boolean }) {
  const Icon = folder ? (expanded ? FolderOpen : Folder) : fileIcon(path);
  return <Icon aria-hidden className="tree-row__icon h-3.5 w-3.5 shrink-0" data-icon={Icon.displayName} />;
}
