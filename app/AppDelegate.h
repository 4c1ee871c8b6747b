#pragma once
#include <React/RCTAppDelegate.h>

// The application delegate: hands the JavaScript host the module name and
// the initial properties at launch, and the over-the-air updater's bundle
// location whenever the host's bridge sets itself up.
class AppDelegate : public RCTAppDelegate {
 public:
  bool applicationDidFinishLaunchingWithOptions(UIApplication* application,
                                                NSDictionary* launchOptions) override;
  NSURL* sourceURLForBridge(RCTBridge* bridge) override;
  bool concurrentRootEnabled() override;
};

NS_DECLARE_CLASS(AppDelegate);
