// Creating a memory: a name that becomes its slug, a type and a description. The new
// memory opens in the editor.
import { useState } from "react";
import { MEMORY_TYPES, type MemoryType } from "../contracts/memory";
import { errorText } from "../contracts/errorText";
import { Dialog, buttonClass, inputClass } from "../shell/Dialog";
import type { MemoryClient } from "./memoryApi";
import { useMemoryStore } from "./memoryStore";
import { isValidSlug, slugFromName } from "./memoryText";

const TYPE_OPTIONS: Record<MemoryType, string> = {
  project: "project — about current work",
  reference: "reference — pointer to external info",
  user: "user — about the user",
  feedback: "feedback — how to collaborate",
};
const TYPE_ORDER: MemoryType[] = ["project", "reference", "user", "feedback"];

export function CreateMemoryDialog({ client, onCreated }: { client: MemoryClient | null; onCreated: () => void }) {
  const open = useMemoryStore((s) => s.createDialogOpen);
  const items = useMemoryStore((s) => s.items);
  const [name, setName] = useState("");
  const [type, setType] = useState<MemoryType>("project");
  const [description, setDescription] = useState("");
  const [creating, setCreating] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  const slug = slugFromName(name);
  const valid = isValidSlug(slug);
  const taken = items.some((item) => item.name === slug);
  const message = slug !== "" && !valid ? "slug must be kebab-case" : taken ? "a memory with this slug already exists" : null;
  const canCreate = client !== null && valid && !taken && description.trim() !== "" && !creating;

  const close = () => {
    useMemoryStore.getState().closeCreateDialog();
    setName("");
    setType("project");
    setDescription("");
    setFailure(null);
    setCreating(false);
  };

  const create = async () => {
    if (!canCreate || client === null) return;
    setCreating(true);
    setFailure(null);
    try {
      const created = await client.create({ name: slug, type, description: description.trim(), body: "" });
      useMemoryStore.getState().setSelected(created.id);
      onCreated();
      close();
    } catch (error) {
      setFailure(errorText(error));
      setCreating(false);
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => (next ? undefined : close())}
      title="Create memory"
      description="Memories live in .quellorn/memories/. Pick a kebab-case slug and a type."
    >
      <form
        className="flex flex-col gap-3"
        onSubmit={(e) => {
          e.preventDefault();
          void create();
        }}
      >
        <label className="flex flex-col gap-1">
          <span className="text-xs text-neutral-400">Name</span>
          <input className={inputClass} placeholder="Vidov Architecture" autoFocus required value={name} onChange={(e) => setName(e.target.value)} />
          <span className="text-xs text-neutral-500" data-testid="memory-slug-preview">
            slug → <code>{slug === "" ? "—" : slug}</code>
          </span>
        </label>
        <label className="flex flex-col gap-1">
          <span className="text-xs text-neutral-400">Type</span>
          <select className={inputClass} value={type} onChange={(e) => setType(e.target.value as MemoryType)}>
            {TYPE_ORDER.filter((t) => MEMORY_TYPES.includes(t)).map((t) => (
              <option key={t} value={t}>
                {TYPE_OPTIONS[t]}
              </option>
            ))}
          </select>
        </label>
        <label className="flex flex-col gap-1">
          <span className="text-xs text-neutral-400">Description</span>
          <textarea
            className={inputClass}
            rows={2}
            required
            placeholder="What this memory captures, in one or two sentences."
            value={description}
            onChange={(e) => setDescription(e.target.value)}
          />
        </label>
        {message && <p role="alert" className="text-xs text-red-300">{message}</p>}
        {failure && <p role="alert" className="text-xs text-red-300">{failure}</p>}
        <div className="flex justify-end gap-2">
          <button type="button" className={buttonClass.secondary} onClick={close}>
            Cancel
          </button>
          <button type="submit" className={buttonClass.primary} disabled={!canCreate}>
            Create
          </button>
        </div>
      </form>
    </Dialog>
  );
}
