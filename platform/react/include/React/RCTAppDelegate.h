#pragma once
#include <Foundation/Foundation.h>
#include <React/RCTBridge.h>
#include <React/RCTBridgeDelegate.h>
#include <React/RCTRootView.h>
#include <UIKit/UIKit.h>

// The host's application-delegate base. A subclass sets moduleName and
// initialProps, then lets this launch callback build the bridge, the root view
// and the window. It must answer the bundle-location and concurrent-root
// questions itself: the base's own answers raise.
class RCTAppDelegate : public UIResponder, public UIApplicationDelegate, public RCTBridgeDelegate {
 public:
  RCTAppDelegate();

  // In order: unless it holds a bridge, create one with this object as its
  // delegate and the launch options (the bridge asks sourceURLForBridge while
  // it is created); then read moduleName and initialProps; create the root
  // view with a mutable copy of initialProps (a new empty one when absent);
  // give it the system background colour (white before OS 13); show it as the
  // root view controller's view in a key, visible window the size of the main
  // screen; answer yes.
  bool applicationDidFinishLaunchingWithOptions(UIApplication* application,
                                                NSDictionary* launchOptions) override;

  // Raise NSInternalInconsistencyException naming the unanswered question.
  NSURL* sourceURLForBridge(RCTBridge* bridge) override;
  virtual bool concurrentRootEnabled();

  // Settings: plain fields, main thread only.
  NSString* moduleName() const noexcept;
  void setModuleName(NSString* moduleName) noexcept;
  NSDictionary* initialProps() const noexcept;
  void setInitialProps(NSDictionary* initialProps) noexcept;

  UIWindow* window() const noexcept;
  void setWindow(UIWindow* window) noexcept;
  RCTBridge* bridge() const noexcept;
  void setBridge(RCTBridge* bridge) noexcept;

 protected:
  ~RCTAppDelegate();

 private:
  StrongRef<NSString> moduleName_;
  StrongRef<NSDictionary> initialProps_;
  StrongRef<UIWindow> window_;
  StrongRef<RCTBridge> bridge_;
};

NS_DECLARE_CLASS(RCTAppDelegate);
