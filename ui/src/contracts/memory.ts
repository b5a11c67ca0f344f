// Memory records: the answers of the memory commands, the memory events, and the
// inputs and results of the memory server's tools (read from the text of the first
// content item of a tool result). Inputs are strict (an unknown member is an
// error); results drop members the page does not know, except the hub status.
import { z } from "./zodSetup";

export const MEMORY_TYPES = ["user", "feedback", "project", "reference"] as const;
export const MemoryTypeSchema = z.enum(MEMORY_TYPES);
export type MemoryType = z.infer<typeof MemoryTypeSchema>;

/** A memory's name: kebab case, at most 80 characters. */
export const MemorySlugSchema = z.string().max(80).regex(/^[a-z0-9]+(?:-[a-z0-9]+)*$/, "must be kebab-case");
const NameOrIdSchema = z.string().min(1).max(80);
const WholeAtLeastZero = z.int().min(0);

// ---- What the backend answers and sends ----

/** The answer of `memory_mcp_list_tools` and `memory_mcp_call`: all three members, always. */
export const McpCallResultSchema = z.object({ ok: z.boolean(), data: z.unknown(), error: z.string().nullable() });
export type McpCallResult = z.infer<typeof McpCallResultSchema>;

/** The argument `args` of `memory_supervisor_start` as the page sends it: never a program, never keys. */
export const MemoryStartArgsSchema = z.strictObject({ hiveRoot: z.string().min(1), scriptPath: z.string().optional() });

export const MEMORY_EVENTS = {
  indexed: "memory:indexed",
  deleted: "memory:deleted",
  bulkIndexed: "memory:bulk_indexed",
  subprocessFailed: "memory.subprocess.failed",
} as const;

/** The payload of "memory:indexed" and "memory:deleted". */
export const MemoryChangeEventSchema = z.object({ id: z.string(), name: z.string(), path: z.string() });
/** The payload of "memory:bulk_indexed". */
export const MemoryBulkIndexedEventSchema = z.object({ count: WholeAtLeastZero });
/** The payload of "memory.subprocess.failed". */
export const SupervisorStatusSchema = z.object({
  hive_root: z.string(),
  consecutive_failures: WholeAtLeastZero,
  last_error: z.string(),
});

// ---- Tool inputs ----

export const ListMemoriesInputSchema = z.strictObject({
  type: MemoryTypeSchema.optional(),
  tag: z.string().min(1).optional(),
  limit: z.int().min(1).max(500).optional(),
  offset: WholeAtLeastZero.optional(),
  order_by: z.enum(["updated_at", "name"]).optional(),
});
export const SearchMemoriesInputSchema = z.strictObject({ query: z.string().min(1), limit: z.int().min(1).max(100).optional() });
export const CreateMemoryInputSchema = z.strictObject({
  name: MemorySlugSchema,
  description: z.string().min(1).max(500),
  type: MemoryTypeSchema,
  body: z.string(),
});
export const ReadMemoryInputSchema = z.strictObject({ name_or_id: NameOrIdSchema });
export const UpdateMemoryInputSchema = z
  .strictObject({ name_or_id: NameOrIdSchema, body: z.string().optional(), frontmatter: z.record(z.string(), z.unknown()).optional() })
  .refine((v) => v.body !== undefined || v.frontmatter !== undefined, {
    message: "at least one of body or frontmatter must be provided",
  });
export const FindBacklinksInputSchema = z.strictObject({ name_or_id: NameOrIdSchema });
export const ListOrphansInputSchema = z.strictObject({ type: MemoryTypeSchema.optional() });
export const SuggestConnectionsInputSchema = z.strictObject({ name_or_id: NameOrIdSchema, top_n: z.int().min(1).max(50).optional() });
export const HubStatusInputSchema = z.strictObject({});

// ---- Tool results ----

export const MemorySummarySchema = z.object({
  id: z.string(),
  name: z.string(),
  type: MemoryTypeSchema,
  description: z.string(),
  updated_at: z.string(),
  tags: z.array(z.string()),
});
export type MemorySummary = z.infer<typeof MemorySummarySchema>;

export const LinkOutSchema = z.object({
  target_id: z.string().nullable(),
  target_slug: z.string(),
  position_start: WholeAtLeastZero,
  position_end: WholeAtLeastZero,
});

export const ListMemoriesResultSchema = z.object({ items: z.array(MemorySummarySchema), total: WholeAtLeastZero });
export const SearchMemoriesResultSchema = z.object({
  hits: z.array(
    z.object({ id: z.string(), name: z.string(), type: MemoryTypeSchema, description: z.string(), snippet: z.string(), score: z.number() }),
  ),
});
/** create_memory must answer a non-empty id and name. */
export const CreateMemoryResultSchema = z.object(
  { id: z.string().min(1), name: z.string().min(1) },
  { error: "create_memory returned an unexpected shape" },
);
export const MemoryDocumentSchema = z.object({
  id: z.string(),
  name: z.string(),
  type: MemoryTypeSchema,
  description: z.string(),
  body: z.string(),
  frontmatter: z.record(z.string(), z.unknown()),
  links_out: z.array(LinkOutSchema),
  tags: z.array(z.string()),
  backlinks_count: WholeAtLeastZero,
  path: z.string(),
  updated_at: z.string(),
});
export type MemoryDocument = z.infer<typeof MemoryDocumentSchema>;
export const UpdateMemoryResultSchema = z.object({ id: z.string(), name: z.string(), path: z.string() });
export const FindBacklinksResultSchema = z.object({
  id: z.string(),
  name: z.string(),
  backlinks: z.array(z.object({ id: z.string(), name: z.string(), type: MemoryTypeSchema, snippet_around_link: z.string() })),
});
export const ListOrphansResultSchema = z.object({ orphans: z.array(MemorySummarySchema) });
export const SuggestConnectionsResultSchema = z.object({
  id: z.string(),
  name: z.string(),
  suggestions: z.array(z.object({ id: z.string(), name: z.string(), score: z.number().min(0), reason: z.string() })),
});
export const HubStatusSchema = z.looseObject({
  file_count: WholeAtLeastZero,
  tag_count: WholeAtLeastZero,
  link_count: WholeAtLeastZero,
  broken_links: WholeAtLeastZero,
  fts_count: WholeAtLeastZero,
  watcher_alive: z.boolean(),
  embeddings_provider: z.string(),
  version: z.string(),
  mcp_sdk_version: z.string(),
  schema_version: z.number(),
});

/** Each tool's input and result schemas, by the tool's name. */
export const MEMORY_TOOLS = {
  list_memories: { input: ListMemoriesInputSchema, result: ListMemoriesResultSchema },
  search_memories: { input: SearchMemoriesInputSchema, result: SearchMemoriesResultSchema },
  create_memory: { input: CreateMemoryInputSchema, result: CreateMemoryResultSchema },
  read_memory: { input: ReadMemoryInputSchema, result: MemoryDocumentSchema },
  update_memory: { input: UpdateMemoryInputSchema, result: UpdateMemoryResultSchema },
  find_backlinks: { input: FindBacklinksInputSchema, result: FindBacklinksResultSchema },
  list_orphans: { input: ListOrphansInputSchema, result: ListOrphansResultSchema },
  suggest_connections: { input: SuggestConnectionsInputSchema, result: SuggestConnectionsResultSchema },
  hub_status: { input: HubStatusInputSchema, result: HubStatusSchema },
} as const;
export type MemoryToolName = keyof typeof MEMORY_TOOLS;

// ---- Memory graph layout cache ----

/** A cached node position; a coordinate the store could not keep as a number comes back null. */
export const GraphLayoutPointSchema = z.object({ file_id: z.string(), x: z.number().nullable(), y: z.number().nullable() });
export type GraphLayoutPoint = z.infer<typeof GraphLayoutPointSchema>;
