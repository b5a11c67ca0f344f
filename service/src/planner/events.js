// Planner events as the desktop receives them: every event but the two permission ones
// carries a fresh `event_id` and the time it was made.
import { randomUUID } from 'node:crypto';

const WITHOUT_ENVELOPE = new Set(['queen.permission_request', 'queen.permission_auto_denied']);

export function plannerEvent(type, members, now) {
  if (WITHOUT_ENVELOPE.has(type)) return { type, ...members };
  return { type, event_id: randomUUID(), timestamp: new Date(now()).toISOString(), ...members };
}
