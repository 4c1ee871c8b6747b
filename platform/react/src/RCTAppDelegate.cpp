/*
 * Builds the bridge, root view and window when the app launches, and stores the settings and
 * objects it uses. The bridge is built first because its constructor asks this object's
 * sourceURLForBridge right away, so a subclass's override runs before launch goes on. The two
 * questions a subclass must answer raise here. Each setter keeps a strong reference to the object
 * it is given, so the delegate keeps it alive until it is replaced.
 */
#include <React/RCTAppDelegate.h>

RCTAppDelegate::RCTAppDelegate() = default;
RCTAppDelegate::~RCTAppDelegate() = default;

bool RCTAppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication* application,
                                                              NSDictionary* launchOptions) {
  // Keeps both objects alive for the whole call, since building the bridge and the root view runs
  // subclass code and bundle JavaScript before this returns.
  const StrongRef<UIApplication> heldApplication(application);
  const StrongRef<NSDictionary> heldOptions(launchOptions);

  // The bridge comes first: it asks sourceURLForBridge while it is made, and
  // the settings are read only after that.
  if (!bridge_) bridge_ = makeRef<RCTBridge>(this, launchOptions);

  // Local references keep the settings alive while the root view is made, even if a setter
  // replaces the fields; the root view may start the application at once.
  const StrongRef<NSString> moduleName = moduleName_;
  const StrongRef<NSDictionary> initialProps = initialProps_;
  // A null initialProps gives an empty dictionary, so the root view always gets a dictionary.
  const StrongRef<NSMutableDictionary> props =
      initialProps ? initialProps->mutableCopy() : makeRef<NSMutableDictionary>();
  auto rootView = makeRef<RCTRootView>(bridge_.get(), moduleName.get(), props.get());
  rootView->setBackgroundColor(UIOSVersionAtLeast(13) ? UIColor::systemBackgroundColor()
                                                      : UIColor::whiteColor());

  // Replaces any window given earlier through setWindow.
  window_ = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
  auto rootViewController = makeRef<UIViewController>();
  rootViewController->setView(rootView.get());
  window_->setRootViewController(rootViewController.get());
  window_->makeKeyAndVisible();
  return true;
}

NSURL* RCTAppDelegate::sourceURLForBridge(RCTBridge*) {
  NSException::raise(NSInternalInconsistencyException,
                     "sourceURLForBridge: must be answered by a subclass of RCTAppDelegate");
}

bool RCTAppDelegate::concurrentRootEnabled() {
  NSException::raise(NSInternalInconsistencyException,
                     "concurrentRootEnabled must be answered by a subclass of RCTAppDelegate");
}

NSString* RCTAppDelegate::moduleName() const noexcept {
  return moduleName_.get();
}
void RCTAppDelegate::setModuleName(NSString* moduleName) noexcept {
  moduleName_ = StrongRef<NSString>(moduleName);
}
NSDictionary* RCTAppDelegate::initialProps() const noexcept {
  return initialProps_.get();
}
void RCTAppDelegate::setInitialProps(NSDictionary* initialProps) noexcept {
  initialProps_ = StrongRef<NSDictionary>(initialProps);
}

UIWindow* RCTAppDelegate::window() const noexcept {
  return window_.get();
}
void RCTAppDelegate::setWindow(UIWindow* window) noexcept {
  window_ = StrongRef<UIWindow>(window);
}
RCTBridge* RCTAppDelegate::bridge() const noexcept {
  return bridge_.get();
}
void RCTAppDelegate::setBridge(RCTBridge* bridge) noexcept {
  bridge_ = StrongRef<RCTBridge>(bridge);
}

NS_DEFINE_CLASS(RCTAppDelegate, UIResponder)
