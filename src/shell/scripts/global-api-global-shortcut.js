(function () {
  'use strict';
  var api = window.__PELLORY__;
  if (!api) return;
  function invoke(command, args) { return api.core.invoke('plugin:global-shortcut|' + command, args); }
  Object.defineProperty(api, 'globalShortcut', {
    enumerable: true,
    value: Object.freeze({
      register: function (shortcuts) { return invoke('register', { shortcuts: [].concat(shortcuts) }); },
      unregister: function (shortcuts) { return invoke('unregister', { shortcuts: [].concat(shortcuts) }); },
      unregisterAll: function () { return invoke('unregister_all', {}); },
      isRegistered: function (shortcut) { return invoke('is_registered', { shortcut: shortcut }); }
    })
  });
})();
