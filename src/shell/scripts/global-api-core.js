// The page-global API object: command invocation, events, and the current window's label.
(function () {
  'use strict';
  var internals = window.__PELLORY_INTERNALS__;
  if (!internals) return;
  // The listen target of the options: {target: label} or {target: {kind: 'window', label}} for
  // one label's events; absent, null or {kind: 'any'} for any target; undefined when it is none
  // of these.
  function targetOf(options) {
    var t = options == null ? null : options.target;
    if (t == null) return null;
    if (typeof t === 'string') return t;
    if (typeof t === 'object' && t.kind === 'any') return null;
    if (typeof t === 'object' && t.kind === 'window' && typeof t.label === 'string') return t.label;
    return undefined;
  }
  // The host hears of each listener, so that what other pages emit reaches this one; a page that
  // may not tell it still hears the host's own events. The promise gives the function that stops.
  function listen(event, handler, once, options) {
    var name = String(event);
    var target = targetOf(options);
    if (target === undefined) return Promise.reject('invalid listen target');
    var hostId = null;
    var stopped = false;
    function stop() {
      if (stopped) return;
      stopped = true;
      internals.unlisten(id);
      if (hostId !== null)
        internals.invoke('plugin:event|unlisten', { event: name, eventId: hostId }).catch(function () {});
    }
    var id = internals.listen(name, once ? function (e) { stop(); handler(e); } : handler, target);
    return internals.invoke('plugin:event|listen', { event: name, handler: id, target: target }).then(function (answer) {
      hostId = answer;
      if (stopped) {
        stopped = false;
        stop();
      }
      return stop;
    }, function () { return stop; });
  }
  function current() { return Object.freeze({ label: internals.label }); }
  var api = {
    core: Object.freeze({
      invoke: function (command, args) { return internals.invoke(command, args); }
    }),
    event: Object.freeze({
      listen: function (event, handler, options) { return listen(event, handler, false, options); },
      once: function (event, handler, options) { return listen(event, handler, true, options); },
      emit: function (event, payload) {
        try { internals.emit(event, payload); } catch (e) { return Promise.reject(String(e)); }
        return Promise.resolve();
      }
    }),
    window: Object.freeze({ getCurrentWindow: current }),
    webview: Object.freeze({ getCurrentWebview: current }),
    webviewWindow: Object.freeze({ getCurrentWebviewWindow: current })
  };
  Object.defineProperty(window, '__PELLORY__', { value: api, enumerable: true, writable: false, configurable: false });
})();
