// The page's side of the bridge to the host, run first in every main frame. The host fills in
// the webview's label and the key that marks its own bridge's messages.
(function () {
  'use strict';
  var key = __PELLORY_BRIDGE_KEY__;
  var label = __PELLORY_WEBVIEW_LABEL__;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers.pellory;
  if (!port) return;
  var postMessage = port.postMessage.bind(port);
  var pending = new Map();
  var listeners = new Map();
  var nextId = 1;

  function post(message) {
    message.key = key;
    postMessage(JSON.stringify(message));
  }

  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      try {
        post({ kind: 'invoke', id: id, command: String(command), args: args === undefined ? {} : args });
      } catch (e) {
        pending.delete(id);
        reject(String(e));
      }
    });
  }

  // A handler hears its event for any target (target null) or for one label's.
  function listen(event, handler, target) {
    var id = nextId++;
    var name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, { handler: handler, target: target == null ? null : String(target) });
    return id;
  }

  // An event emitted to a label reaches the handlers for that label and those without a target;
  // one without a label reaches every handler.
  function hears(listener, line) {
    return typeof line.target !== 'string' || listener.target === null || listener.target === line.target;
  }

  function unlisten(id) {
    listeners.forEach(function (handlers) { handlers.delete(id); });
  }

  function emit(event, payload) {
    post({ kind: 'emit', event: String(event), payload: payload === undefined ? null : payload });
  }

  // Lines from the host: the answer to an invocation, or an event.
  function dispatch(line) {
    if (line.kind === 'answer') {
      var call = pending.get(line.id);
      if (!call) return;
      pending.delete(line.id);
      if (line.status === 'ok') call.resolve(line.data);
      else call.reject(line.error);
    } else if (line.kind === 'event') {
      var handlers = listeners.get(line.event);
      if (!handlers) return;
      Array.from(handlers.entries()).forEach(function (entry) {
        if (!hears(entry[1], line)) return;
        try {
          entry[1].handler({ event: line.event, id: entry[0], payload: line.payload });
        } catch (e) {
          console.error(e);
        }
      });
    }
  }

  Object.defineProperty(window, '__PELLORY_INTERNALS__', {
    value: Object.freeze({ invoke: invoke, listen: listen, unlisten: unlisten, emit: emit, dispatch: dispatch,
                           label: label }),
    enumerable: false, writable: false, configurable: false
  });
})();
