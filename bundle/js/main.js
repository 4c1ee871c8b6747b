// The sample Quenmoor JavaScript app: the smallest bundle the host can run.
// It installs a console on the host's logging hook, a minimal AppRegistry on
// the batched-bridge object, and registers the root component "Quenmoor".
(function (global) {
  'use strict';

  var levels = { log: 1, info: 1, warn: 2, error: 3 };
  global.console = {};
  Object.keys(levels).forEach(function (name) {
    global.console[name] = function () {
      var text = Array.prototype.map
        .call(arguments, function (value) {
          return typeof value === 'string' ? value : JSON.stringify(value);
        })
        .join(' ');
      global.nativeLoggingHook(text, levels[name]);
    };
  });

  var runnables = {};
  var AppRegistry = {
    registerComponent: function (appKey, componentProvider) {
      runnables[appKey] = componentProvider;
      return appKey;
    },
    runApplication: function (appKey, appParameters) {
      console.log('runApplication ' + appKey + ' ' + JSON.stringify(appParameters));
      if (!runnables[appKey]) {
        throw new Error('"' + appKey + '" has not been registered with AppRegistry');
      }
      runnables[appKey]()(appParameters.initialProps, appParameters.rootTag);
    },
  };

  var modules = { AppRegistry: AppRegistry };
  global.__fbBatchedBridge = {
    callFunctionReturnFlushedQueue: function (module, method, args) {
      var target = modules[module];
      if (!target || typeof target[method] !== 'function') {
        throw new Error('No JavaScript function ' + module + '.' + method);
      }
      target[method].apply(target, args);
      return null;
    },
  };

  AppRegistry.registerComponent('Quenmoor', function () {
    return function Quenmoor(props, rootTag) {
      console.log('Quenmoor is running in root view ' + rootTag);
    };
  });
})(globalThis);
