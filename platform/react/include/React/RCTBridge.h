#pragma once
#include <Foundation/Foundation.h>
#include <React/RCTBridgeDelegate.h>

#include <memory>
#include <string>
#include <string_view>

class RCTRootView;

// The bridge between native code and the JavaScript bundle, which runs in
// JavaScriptCore on the main thread.
//
// Each set-up (at creation and at every reload), on the main thread:
// 1. ask the delegate for the bundle location, and keep the answer until the
//    next set-up;
// 2. take the answer as bundleURL only when it is present and not equal (as
//    URLs) to the previous set-up's answer; otherwise keep bundleURL as it is;
// 3. read the file at bundleURL and evaluate it in a fresh JavaScript context,
//    with the file URL as the source URL, so that errors name it;
// 4. run the application in every root view of the bridge.
// Failures go through RCTFatal: no bundle URL, a missing or unreadable file, a
// syntax error or a throw at the bundle's top level, a bundle that sets up no
// batched bridge.
class RCTBridge : public NSObject {
 public:
  // Holds no reference to delegate; runs the first set-up before returning.
  RCTBridge(RCTBridgeDelegate* delegate, NSDictionary* launchOptions);

  RCTBridgeDelegate* delegate() const noexcept;
  NSDictionary* launchOptions() const noexcept;

  // The location the bundle is loaded from. Settable from outside: the
  // updater sets it before it reloads.
  NSURL* bundleURL() const noexcept;
  void setBundleURL(NSURL* url);

  // Queues a new set-up on the main thread.
  void reload();
  // True once the bundle of the latest set-up has been evaluated.
  bool isLoaded() const noexcept;

  // The most recently created bridge that is still alive, or null.
  static RCTBridge* currentBridge() noexcept;

  // Evaluates source in the bridge's JavaScript context and returns the
  // result as JSON text ("undefined" when it has none). Main thread only.
  // A thrown JavaScript error raises an NSException naming it.
  std::string evaluateScript(std::string_view source, std::string_view sourceURL = "");

  // Called by root views; the bridge holds no reference to them.
  void registerRootView(RCTRootView* rootView);
  void unregisterRootView(RCTRootView* rootView) noexcept;
  // The next root tag: 1, 11, 21, ...
  std::int64_t allocateRootTag() noexcept;

  // Calls module.method(...args) in JavaScript, the way the host does:
  // __fbBatchedBridge.callFunctionReturnFlushedQueue(module, method, args).
  // args is an NSArray of property-list values. Errors go through RCTFatal.
  void enqueueJSCall(std::string_view module, std::string_view method, NSArray* args);
  // The same with the arguments as the JSON text of an array, for callers that
  // need their keys in a set order (a dictionary has none).
  void enqueueJSCallWithJSONArguments(std::string_view module, std::string_view method,
                                      std::string_view argsJSON);

 protected:
  ~RCTBridge();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

NS_DECLARE_CLASS(RCTBridge);
