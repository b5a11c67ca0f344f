// Hives the desktop registers when it launches one: the service learns their id,
// name, folder and colour, per account.
import { HttpError } from '../http/http.js';

const HEX_COLOR = /^#[0-9a-fA-F]{6}$/;

function invalid(message) {
  return new HttpError(400, 'invalid_hive', message);
}

export class Hives {
  #store;
  #now;

  constructor({ store, now }) {
    this.#store = store;
    this.#now = now;
  }

  register(user, body) {
    const { id, name, path, color } = body;
    if (typeof id !== 'string' || id.length === 0 || id.length > 200) throw invalid('id must be a text of 1 to 200 characters');
    // Ids are keys of plain objects: "__proto__" would replace the object's prototype
    // instead of adding a hive.
    if (id === '__proto__') throw invalid('id "__proto__" is reserved');
    if (typeof name !== 'string' || name.trim().length === 0 || name.length > 100) {
      throw invalid('name must be a text of 1 to 100 characters');
    }
    if (typeof path !== 'string' || path.length > 4096) throw invalid('path must be a text');
    if (color !== undefined && (typeof color !== 'string' || !HEX_COLOR.test(color))) {
      throw invalid('color must be "#" and six hexadecimal digits');
    }
    const hives = this.#store.collection('hives');
    hives[user.id] ??= {};
    const now = new Date(this.#now()).toISOString();
    const earlier = Object.hasOwn(hives[user.id], id) ? hives[user.id][id] : undefined;
    const hive = {
      id,
      name,
      path,
      color: color ?? earlier?.color ?? null,
      registered_at: earlier?.registered_at ?? now,
      updated_at: now,
    };
    hives[user.id][id] = hive;
    this.#store.save();
    return hive;
  }

  list(user) {
    return Object.values(this.#store.collection('hives')[user.id] ?? {});
  }
}
