// A value as text, as String() writes it. A value that String() cannot write (an object whose
// toString is no function, arrays nested deeper than the stack allows) is written as its kind,
// such as "[object Object]", so that a message from outside never makes the writing throw.

export function textOf(value: unknown): string {
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}
