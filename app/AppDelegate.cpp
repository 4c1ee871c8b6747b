#include "AppDelegate.h"

#include <CodePush/CodePush.h>

namespace {

// The name the bundle registers its root component under. Laid out at
// compile time, so it lives as long as the process and needs no initialiser.
constinit NSConstantString kModuleName{"Quenmoor"};

}  // namespace

bool AppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication* application,
                                                           NSDictionary* launchOptions) {
  const StrongRef<UIApplication> heldApplication(application);
  const StrongRef<NSDictionary> heldLaunchOptions(launchOptions);
  // The base reads both settings while it launches, so they go in first.
  setModuleName(&kModuleName);
  setInitialProps(NSDictionary::dictionary());
  return RCTAppDelegate::applicationDidFinishLaunchingWithOptions(heldApplication.get(),
                                                                  heldLaunchOptions.get());
}

// Asked at every set-up of the bridge; never cached, so an installed update
// takes effect at the next one.
NSURL* AppDelegate::sourceURLForBridge(RCTBridge*) {
  return CodePush::bundleURL();
}

bool AppDelegate::concurrentRootEnabled() {
  return true;
}

NS_DEFINE_CLASS(AppDelegate, RCTAppDelegate)
