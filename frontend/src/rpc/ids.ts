// Request ids: a random UUID drawn when the endpoint is made, "-", and a counter in lower-case
// hexadecimal raised before each use. Past the largest safe integer the next id draws a new UUID
// and starts again from 0.

import { randomUuid } from "../util/uuid";

export const MAX_COUNTER = Number.MAX_SAFE_INTEGER;

export class IdGenerator {
  private uuid: string;
  private counter: number;

  constructor(private readonly draw: () => string = randomUuid, start = 0) {
    this.uuid = draw();
    this.counter = start;
  }

  next(): string {
    if (this.counter >= MAX_COUNTER) {
      this.uuid = this.draw();
      this.counter = 0;
    } else {
      this.counter += 1;
    }
    return `${this.uuid}-${this.counter.toString(16)}`;
  }
}
