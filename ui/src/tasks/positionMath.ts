// Card order within a column: positions spaced by a gap so that most moves touch one card.
export const POSITION_GAP = 1024;
export const MIN_POSITION_DISTANCE = 1e-6;

export interface Positioned {
  id: string;
  position: number;
}

export function positionAtEnd(column: Positioned[]): number {
  const last = column[column.length - 1];
  return last === undefined ? POSITION_GAP : last.position + POSITION_GAP;
}

/** A position between two neighbours, or null when they are too close to split. */
export function positionBetween(previous: number | undefined, next: number | undefined): number | null {
  if (previous === undefined && next === undefined) return POSITION_GAP;
  if (previous === undefined) return next! - POSITION_GAP;
  if (next === undefined) return previous + POSITION_GAP;
  if (Math.abs(next - previous) < MIN_POSITION_DISTANCE) return null;
  return (previous + next) / 2;
}

export function renumberPositions<T extends Positioned>(column: T[]): T[] {
  return column.map((card, i) => ({ ...card, position: (i + 1) * POSITION_GAP }));
}

export interface InsertPlacement {
  position: number;
  /** The column's cards with new positions, when the neighbours had to be spread apart first. */
  renumbered: Positioned[] | null;
}

export function positionForInsert(column: Positioned[], index: number): InsertPlacement {
  const direct = positionBetween(column[index - 1]?.position, column[index]?.position);
  if (direct !== null) return { position: direct, renumbered: null };
  const renumbered = renumberPositions(column.map(({ id, position }) => ({ id, position })));
  const position = positionBetween(renumbered[index - 1]?.position, renumbered[index]?.position);
  // After renumbering neighbours are a whole gap apart, so a position always exists.
  return { position: position ?? positionAtEnd(renumbered), renumbered };
}
