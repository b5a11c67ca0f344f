export const zeta = "Z sorts after a only when case is ignored";
