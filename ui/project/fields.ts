// An element's fields as history ops flatten them: for each one, how it is
// read from the element's record and written back. Each element kind has one
// table of them (floor-fields.ts, locator-fields.ts, image-fields.ts,
// dimension-fields.ts), the one place its fields are spelled: the op
// builders flatten records with it, and the appliers, the property editors'
// commits and the drawing's gestures write records through it.

export interface Field<R, V> {
  get(record: R): V;
  set(record: R, value: V): void;
  // A field a record may lack (a picture never drawn has no size): left out
  // of a flattened record, and of a record built from an op, while absent.
  optional?: boolean;
  // What an op's value becomes in a record built from the op (a value a
  // record of this kind must have the type of).
  fromOp?(value: V): V;
  // The values it may be given by an edit, where it has a bound: the
  // property editors refuse anything else as typed (`field-rules.ts`).
  accepts?: ValueRule;
}

// Whether a value is one a field may be given.
export type ValueRule = (value: unknown) => boolean;

// One entry per flattened field, in the order ops list them.
export type FieldTable<R> = { readonly [name: string]: Field<R, unknown> };

// The flattened fields a table gives: its names, each with its field's value.
export type FieldsOf<T> = { -readonly [K in keyof T]: T[K] extends Field<never, infer V> ? V : never };

type NameOf<T> = Extract<keyof T, string>;

// The field names of a table, in its order.
export function fieldNames<T extends FieldTable<never>>(table: T): NameOf<T>[] {
  return Object.keys(table) as NameOf<T>[];
}

function entry<R>(table: FieldTable<R>, name: string): Field<R, unknown> {
  const field = table[name];
  if (!field) throw new Error(`no field ${name}`);
  return field;
}

// Every field of the record, optional ones only when present.
export function flattenFields<R, T extends FieldTable<R>>(table: T, record: R): FieldsOf<T> {
  const flat: Record<string, unknown> = {};
  for (const name of fieldNames(table)) {
    const field = entry(table, name);
    const value = field.get(record);
    if (value !== undefined || !field.optional) flat[name] = value;
  }
  return flat as FieldsOf<T>;
}

// The named fields of the record.
export function readFields<R, T extends FieldTable<R>, K extends NameOf<T>>(
  table: T,
  record: R,
  names: readonly K[],
): Pick<FieldsOf<T>, K> {
  const read: Record<string, unknown> = {};
  for (const name of names) read[name] = entry(table, name).get(record);
  return read as Pick<FieldsOf<T>, K>;
}

// Writes every field of the table that `change` defines into the record;
// keys the table does not name (an op's `floorId` and `index`) are ignored.
export function writeFields<R, T extends FieldTable<R>>(table: T, record: R, change: Partial<FieldsOf<T>>): void {
  const values = change as Record<string, unknown>;
  for (const name of fieldNames(table)) {
    const value = values[name];
    if (value !== undefined) entry(table, name).set(record, value);
  }
}

// Writes the fields of `change` that differ from the record's; returns the
// names written.
export function writeChangedFields<R, T extends FieldTable<R>>(
  table: T,
  record: R,
  change: Partial<FieldsOf<T>>,
): NameOf<T>[] {
  const values = change as Record<string, unknown>;
  const written: NameOf<T>[] = [];
  for (const name of fieldNames(table)) {
    const value = values[name];
    const field = entry(table, name);
    if (value === undefined || value === field.get(record)) continue;
    field.set(record, value);
    written.push(name);
  }
  return written;
}

// The record functions of an element kind over its table: its flattened
// fields, a patch written into a record (keys the table does not name, such
// as an op's place, ignored; nothing redrawn), and a record built on
// `blank(id)` from an op's fields.
export function recordFunctions<R, T extends FieldTable<R>>(table: T, blank: (id: string) => R) {
  return {
    flatten: (record: R): FieldsOf<T> => flattenFields(table, record),
    patch: (record: R, patch: Partial<FieldsOf<T>>): true => {
      writeFields(table, record, patch);
      return true;
    },
    fromOp: (id: string, data: Partial<FieldsOf<T>>): R => recordFromFields(table, blank(id), data),
  };
}

// Fills a new record, `blank`, from an op's flattened fields: every field the
// op holds, as `fromOp` turns it; an optional field only when the op has it.
export function recordFromFields<R, T extends FieldTable<R>>(table: T, blank: R, data: Partial<FieldsOf<T>>): R {
  const values = data as Record<string, unknown>;
  for (const name of fieldNames(table)) {
    const field = entry(table, name);
    const value = values[name];
    if (value === undefined && field.optional) continue;
    field.set(blank, field.fromOp ? field.fromOp(value) : value);
  }
  return blank;
}
