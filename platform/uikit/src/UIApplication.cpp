/*
 * Holds the running application in a file-level pointer that only setSharedApplication changes.
 * Gives the delegate callbacks their do-nothing defaults and checks that a delegate object adopts
 * UIApplicationDelegate before keeping it.
 */
#include <UIKit/UIApplication.h>

#include <string>

namespace {

// The running application; main thread only.
UIApplication* gSharedApplication = nullptr;

}  // namespace

bool UIApplicationDelegate::applicationDidFinishLaunchingWithOptions(UIApplication*,
                                                                     NSDictionary*) {
  return true;
}

void UIApplicationDelegate::applicationWillTerminate(UIApplication*) {}

UIApplication* UIApplication::sharedApplication() noexcept {
  return gSharedApplication;
}

void UIApplication::setSharedApplication(UIApplication* application) noexcept {
  gSharedApplication = application;
}

void UIApplication::setDelegate(NSObject* delegate) {
  // The object is kept as an NSObject for ownership and as a protocol pointer for callbacks; a
  // null delegate clears both without raising.
  auto* conforming = dynamic_cast<UIApplicationDelegate*>(delegate);
  if (delegate != nullptr && conforming == nullptr) {
    NSException::raise(NSInvalidArgumentException,
                       "the application delegate does not adopt UIApplicationDelegate");
  }
  delegateObject_ = StrongRef<NSObject>(delegate);
  delegate_ = conforming;
}

NS_DEFINE_CLASS(UIResponder, NSObject)
NS_DEFINE_CLASS(UIApplication, UIResponder)
