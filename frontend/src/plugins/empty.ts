// The product's parts whose insides do not touch the host: each starts and reports itself.

import { Plugin } from "./types";

export function emptyPlugin(id: string): Plugin {
  return {
    start(context) {
      context.logger.verbose(`${id} is running in the ${context.realm.kind} realm`);
      context.provide({ id });
    },
  };
}
