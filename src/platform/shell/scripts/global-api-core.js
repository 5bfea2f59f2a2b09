// The page-global API object: command invocation, events, and the current window's label.
(function () {
  'use strict';
  var internals = window.__PELLORY_INTERNALS__;
  if (!internals) return;
  function unlistenFn(id) { return function () { internals.unlisten(id); }; }
  function current() { return Object.freeze({ label: internals.label }); }
  var api = {
    core: Object.freeze({
      invoke: function (command, args) { return internals.invoke(command, args); }
    }),
    event: Object.freeze({
      listen: function (event, handler) { return Promise.resolve(unlistenFn(internals.listen(event, handler))); },
      once: function (event, handler) {
        var id = internals.listen(event, function (e) { internals.unlisten(id); handler(e); });
        return Promise.resolve(unlistenFn(id));
      },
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
