// Stands in for the host's application-delegate base at link time.
#include <React/RCTAppDelegate.h>

#include "ShellDoubles.h"

namespace {
// Null until the first call to shellDoubles or resetShellDoubles.
ShellDoubles* gDoubles = nullptr;
}

ShellDoubles& shellDoubles() {
  if (gDoubles == nullptr) resetShellDoubles();
  return *gDoubles;
}

void resetShellDoubles() {
  // A single function-local instance is reset by assignment, so a reference taken earlier stays
  // valid and sees the cleared values.
  static ShellDoubles doubles;
  doubles = ShellDoubles{};
  gDoubles = &doubles;
}

RCTAppDelegate::RCTAppDelegate() = default;
RCTAppDelegate::~RCTAppDelegate() = default;

bool RCTAppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication* application,
                                                              NSDictionary* launchOptions) {
  ShellDoubles& d = shellDoubles();
  d.events.push_back("base launch");
  d.baseApplication = application;
  d.baseLaunchOptions = launchOptions;
  // "(unset)" records that the delegate called the base before setting a module name.
  d.moduleNameAtBaseEntry = moduleName_ ? std::string(moduleName_->view()) : "(unset)";
  // Only the raw pointer is kept, so the check compares identity with the shared empty dictionary.
  d.initialPropsAtBaseEntry = initialProps_.get();
  // A null bridge is passed through the virtual call, so the subclass's answer is what gets
  // recorded.
  if (d.baseAsksBundleLocation) d.answerSeenByBase = sourceURLForBridge(nullptr);
  // Throwing after recording lets a failure test still see what the base received.
  if (d.baseThrows) d.baseThrows();
  return d.baseAnswer;
}

// Raising makes any test fail if this base version is reached instead of the subclass's.
NSURL* RCTAppDelegate::sourceURLForBridge(RCTBridge*) {
  NSException::raise(NSInternalInconsistencyException, "base sourceURLForBridge");
}

bool RCTAppDelegate::concurrentRootEnabled() {
  NSException::raise(NSInternalInconsistencyException, "base concurrentRootEnabled");
}

NSString* RCTAppDelegate::moduleName() const noexcept {
  return moduleName_.get();
}
void RCTAppDelegate::setModuleName(NSString* moduleName) noexcept {
  shellDoubles().events.push_back("set moduleName");
  moduleName_ = StrongRef<NSString>(moduleName);
}
NSDictionary* RCTAppDelegate::initialProps() const noexcept {
  return initialProps_.get();
}
void RCTAppDelegate::setInitialProps(NSDictionary* initialProps) noexcept {
  shellDoubles().events.push_back("set initialProps");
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
