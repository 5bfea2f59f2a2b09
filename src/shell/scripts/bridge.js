// The page's side of the bridge to the host, run first in every main frame. The web engine gives
// a document of the application's own origin the function that reaches the host and the one that
// takes the host's lines; any other document gets neither, and the bridge leaves it alone. The
// bridge takes those functions and what it needs to build and read messages now, before the
// page's own scripts run, and builds each message as a literal, so nothing a page script changes
// later sees or alters what it sends or receives. The host fills in the webview's label.
(function () {
  'use strict';
  var post = window.__PELLORY_POST__;
  var receive = window.__PELLORY_RECEIVE__;
  if (typeof post !== 'function') return;
  delete window.__PELLORY_POST__;
  delete window.__PELLORY_RECEIVE__;
  var label = __PELLORY_WEBVIEW_LABEL__;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var text = String;
  var pending = new Map();
  var listeners = new Map();
  var nextId = 1;

  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      try {
        post(stringify({ kind: 'invoke', id: id, command: text(command), args: args === undefined ? {} : args }));
      } catch (e) {
        pending.delete(id);
        reject(text(e));
      }
    });
  }

  // A handler hears its event for any target (target null) or for one label's.
  function listen(event, handler, target) {
    var id = nextId++;
    var name = text(event);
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
    post(stringify({ kind: 'emit', event: text(event), payload: payload === undefined ? null : payload }));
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

  // Each line from the host is one call with its JSON text.
  if (typeof receive === 'function') receive(function (text) { dispatch(parse(text)); });

  Object.defineProperty(window, '__PELLORY_INTERNALS__', {
    value: Object.freeze({ invoke: invoke, listen: listen, unlisten: unlisten, emit: emit, label: label }),
    enumerable: false, writable: false, configurable: false
  });
})();
