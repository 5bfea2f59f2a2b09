(function () {
  'use strict';
  var api = window.__PELLORY__;
  if (!api) return;
  function invoke(command, args) { return api.core.invoke('plugin:opener|' + command, args); }
  Object.defineProperty(api, 'opener', {
    enumerable: true,
    value: Object.freeze({
      openUrl: function (url, openWith) { return invoke('open_url', { url: String(url), with: openWith }); },
      openPath: function (path, openWith) { return invoke('open_path', { path: String(path), with: openWith }); },
      revealItemInDir: function (path) { return invoke('reveal_item_in_dir', { path: String(path) }); }
    })
  });
})();
