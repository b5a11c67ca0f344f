// The clients a memory screen talks through: the ones an enclosing provider substitutes,
// else one pair per hive folder, made once.
import { createContext, useContext, useMemo, type ReactNode } from "react";
import { createConnectionsClient, createMemoryClient, type ConnectionsClient, type MemoryClient } from "./memoryApi";

interface Substitutes {
  memory?: MemoryClient;
  connections?: ConnectionsClient;
}

const MemoryClientContext = createContext<Substitutes>({});

export function MemoryClientProvider({ memory, connections, children }: Substitutes & { children: ReactNode }) {
  const value = useMemo(() => ({ memory, connections }), [memory, connections]);
  return <MemoryClientContext.Provider value={value}>{children}</MemoryClientContext.Provider>;
}

const memoryClients = new Map<string, MemoryClient>();
const connectionsClients = new Map<string, ConnectionsClient>();

function once<T>(cache: Map<string, T>, hiveRoot: string, make: () => T): T {
  let client = cache.get(hiveRoot);
  if (!client) {
    client = make();
    cache.set(hiveRoot, client);
  }
  return client;
}

export function useMemoryClient(hiveRoot: string): MemoryClient {
  const substitute = useContext(MemoryClientContext).memory;
  return substitute ?? once(memoryClients, hiveRoot, () => createMemoryClient({ hiveRoot }));
}

export function useConnectionsClient(hiveRoot: string): ConnectionsClient {
  const substitute = useContext(MemoryClientContext).connections;
  return substitute ?? once(connectionsClients, hiveRoot, () => createConnectionsClient({ hiveRoot }));
}
