// Failures of a tool that the caller should see as such, each with its JSON-RPC
// error code: -32602 for input the tool refuses, implementation codes for the rest.
export const ERROR_CODES = {
  invalid_input: -32602,
  unknown_tool: -32602,
  not_found: -32001,
  exists: -32002,
  invalid_file: -32003,
};

export class MemoryError extends Error {
  constructor(kind, message) {
    super(message);
    this.name = "MemoryError";
    this.kind = kind;
    this.code = ERROR_CODES[kind] ?? -32603;
  }
}
