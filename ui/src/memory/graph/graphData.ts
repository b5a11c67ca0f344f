// The memory graph's nodes and edges: one node per memory (the first 500), a wikilink edge
// for each ordered pair of linked memories, and one tag edge per pair of memories that
// share at least one tag.
import type { MemoryDocument, MemorySummary, MemoryType } from "../../contracts/memory";
import type { MemoryClient } from "../memoryApi";

export const GRAPH_NODE_LIMIT = 500;
const READ_BATCH = 32;

export interface GraphNode {
  id: string;
  name: string;
  type: MemoryType;
  tags: string[];
}

export type EdgeKind = "wikilink" | "tag";

export interface GraphEdge {
  source: string;
  target: string;
  type: EdgeKind;
}

export interface GraphData {
  nodes: GraphNode[];
  edges: GraphEdge[];
}

/** Wikilink edges from each node's document (null: it could not be read), then tag edges. */
export function graphEdges(nodes: GraphNode[], documents: (Pick<MemoryDocument, "links_out"> | null)[]): GraphEdge[] {
  const ids = new Set(nodes.map((n) => n.id));
  const edges: GraphEdge[] = [];
  const seen = new Set<string>();
  const add = (source: string, target: string, type: EdgeKind) => {
    const key = `${type}\u0000${source}\u0000${target}`;
    if (seen.has(key)) return;
    seen.add(key);
    edges.push({ source, target, type });
  };
  nodes.forEach((node, index) => {
    for (const link of documents[index]?.links_out ?? []) {
      if (link.target_id !== null && ids.has(link.target_id)) add(node.id, link.target_id, "wikilink");
    }
  });
  const byTag = new Map<string, string[]>();
  for (const node of nodes) {
    for (const tag of node.tags) {
      const members = byTag.get(tag) ?? [];
      if (!members.includes(node.id)) members.push(node.id);
      byTag.set(tag, members);
    }
  }
  for (const members of byTag.values()) {
    for (let i = 0; i < members.length; i++) {
      for (let j = i + 1; j < members.length; j++) {
        const a = members[i] as string;
        const b = members[j] as string;
        const [small, large] = a < b ? [a, b] : [b, a];
        add(small, large, "tag");
      }
    }
  }
  return edges;
}

export const nodeOf = (item: MemorySummary): GraphNode => ({ id: item.id, name: item.name, type: item.type, tags: item.tags });

/**
 * Reads the memories and their links. `stillWanted` is asked between the steps: when it
 * answers false a newer build has started and this one gives up (null).
 */
export async function buildGraphData(client: Pick<MemoryClient, "list" | "read">, stillWanted: () => boolean): Promise<GraphData | null> {
  const listed = await client.list({ limit: GRAPH_NODE_LIMIT });
  if (!stillWanted()) return null;
  const nodes = listed.items.slice(0, GRAPH_NODE_LIMIT).map(nodeOf);
  const documents: (MemoryDocument | null)[] = [];
  for (let at = 0; at < nodes.length; at += READ_BATCH) {
    const batch = nodes.slice(at, at + READ_BATCH);
    documents.push(...(await Promise.all(batch.map((n) => client.read({ name_or_id: n.id }).catch(() => null)))));
    if (!stillWanted()) return null;
  }
  return { nodes, edges: graphEdges(nodes, documents) };
}
