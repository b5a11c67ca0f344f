// The nine tools: their input schemas (checked strictly: an unknown member is an
// error), their descriptions for tools/list, and what each does with the store.
import { z } from "zod";
import { MEMORY_TYPES } from "./memory-store.js";
import { MemoryError } from "./errors.js";

const memoryType = z.enum(MEMORY_TYPES);
const slug = z
  .string()
  .max(80)
  .regex(/^[a-z0-9]+(?:-[a-z0-9]+)*$/, "must be kebab-case");
const nameOrId = z.string().min(1).max(80);
const whole = () => z.number().int();

const frontmatterPatch = z
  .record(z.string(), z.unknown())
  .superRefine((patch, ctx) => {
    const issue = (key, message) => ctx.addIssue({ code: "custom", path: [key], message });
    if ("id" in patch) issue("id", "a memory's id cannot be changed");
    if ("type" in patch && patch.type !== null && !MEMORY_TYPES.includes(patch.type)) {
      issue("type", `must be one of ${MEMORY_TYPES.join(", ")}`);
    }
    if ("description" in patch && patch.description !== null) {
      const d = patch.description;
      if (typeof d !== "string" || d.length < 1 || d.length > 500) issue("description", "must be a text of 1 to 500 characters");
    }
    if ("tags" in patch && patch.tags !== null && !(Array.isArray(patch.tags) && patch.tags.every((t) => typeof t === "string"))) {
      issue("tags", "must be a list of texts");
    }
  });

export const TOOLS = [
  {
    name: "list_memories",
    description: "List memories, newest first or by name, optionally of one type or with one tag.",
    input: z.strictObject({
      type: memoryType.optional(),
      tag: z.string().min(1).optional(),
      limit: whole().min(1).max(500).optional(),
      offset: whole().min(0).optional(),
      order_by: z.enum(["updated_at", "name"]).optional(),
    }),
    run: (store, input) => store.list(input),
  },
  {
    name: "search_memories",
    description: "Search memories by words in their names, descriptions, tags and text; best matches first.",
    input: z.strictObject({ query: z.string().min(1), limit: whole().min(1).max(100).optional() }),
    run: (store, input) => store.search(input),
  },
  {
    name: "create_memory",
    description: "Create a memory: a Markdown note named by a kebab-case slug, with a description and a type.",
    input: z.strictObject({
      name: slug,
      description: z.string().min(1).max(500),
      type: memoryType,
      body: z.string(),
    }),
    run: (store, input) => store.create(input),
  },
  {
    name: "read_memory",
    description: "Read a memory by name or id: its text, front matter, links, tags and backlink count.",
    input: z.strictObject({ name_or_id: nameOrId }),
    run: (store, input) => store.read(input),
  },
  {
    name: "update_memory",
    description: "Replace a memory's text and/or change front matter keys (null removes a key).",
    input: z
      .strictObject({ name_or_id: nameOrId, body: z.string().optional(), frontmatter: frontmatterPatch.optional() })
      .refine((v) => v.body !== undefined || v.frontmatter !== undefined, {
        message: "at least one of body or frontmatter must be provided",
      }),
    run: (store, input) => store.update(input),
  },
  {
    name: "find_backlinks",
    description: "The memories that link to a memory, each with the text around its link.",
    input: z.strictObject({ name_or_id: nameOrId }),
    run: (store, input) => store.findBacklinks(input),
  },
  {
    name: "list_orphans",
    description: "Memories without any link to or from another memory.",
    input: z.strictObject({ type: memoryType.optional() }),
    run: (store, input) => store.listOrphans(input),
  },
  {
    name: "suggest_connections",
    description: "Memories worth linking to a memory, by shared words and tags, with a score from 0 to 1.",
    input: z.strictObject({ name_or_id: nameOrId, top_n: whole().min(1).max(50).optional() }),
    run: (store, input) => store.suggestConnections(input),
  },
  {
    name: "hub_status",
    description: "Counts of the memory folder (files, tags, links, broken links), whether changes on disk are followed, and versions.",
    input: z.strictObject({}),
    run: (store, input, context) => ({ ...store.status(), ...context.status() }),
  },
];

const byName = new Map(TOOLS.map((t) => [t.name, t]));

/** The tools/list answer. */
export function toolList() {
  return TOOLS.map((tool) => {
    const { $schema, ...inputSchema } = z.toJSONSchema(tool.input, { unrepresentable: "any" });
    return { name: tool.name, description: tool.description, inputSchema };
  });
}

function describeIssues(error) {
  return error.issues
    .map((issue) => {
      const where = issue.path.length > 0 ? issue.path.join(".") : "";
      if (issue.code === "unrecognized_keys") return `unknown member${issue.keys.length > 1 ? "s" : ""} ${issue.keys.join(", ")}`;
      return where ? `${where}: ${issue.message}` : issue.message;
    })
    .join("; ");
}

/** Runs a tool; its answer, or a MemoryError for the caller. */
export function callTool(store, context, name, args) {
  const tool = byName.get(name);
  if (!tool) throw new MemoryError("unknown_tool", `unknown tool: ${name}`);
  const parsed = tool.input.safeParse(args ?? {});
  if (!parsed.success) throw new MemoryError("invalid_input", `invalid input for ${name}: ${describeIssues(parsed.error)}`);
  return tool.run(store, parsed.data, context);
}
