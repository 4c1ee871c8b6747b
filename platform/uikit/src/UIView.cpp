/*
 * Implements colours, windows, the screen and the device. The named colours, the main screen and
 * the device are each made once in a function-local static and never released. The reported OS
 * version is a single process-wide atomic that UIDevice and UIOSVersionAtLeast both read.
 */
#include <UIKit/UIView.h>

#include <atomic>
#include <cstdio>

namespace {

UIColor* sharedColor(double r, double g, double b) {
  UIColor* color = makeRef<UIColor>(r, g, b, 1.0).detach();
  return color;
}

// The OS version the process reports, packed as major * 100 + minor.
std::atomic<int> gSystemVersion{16 * 100};

}  // namespace

UIColor* UIColor::whiteColor() {
  static UIColor* const white = sharedColor(1, 1, 1);  // lives as long as the process
  return white;
}

UIColor* UIColor::blackColor() {
  static UIColor* const black = sharedColor(0, 0, 0);
  return black;
}

UIColor* UIColor::systemBackgroundColor() {
  // Light appearance: the system background is white, but a distinct object,
  // as on the phone, so callers can tell which one they were given.
  static UIColor* const background = sharedColor(1, 1, 1);
  return background;
}

bool UIColor::isEqual(const NSObject* other) const noexcept {
  const auto* color = dynamic_cast<const UIColor*>(other);
  // The four components are compared exactly, so the system background and white are equal yet
  // distinct objects.
  return color != nullptr && color->red_ == red_ && color->green_ == green_ &&
         color->blue_ == blue_ && color->alpha_ == alpha_;
}

std::string UIColor::description() const {
  char text[96];
  // White prints as "UIColor(1, 1, 1, 1)".
  std::snprintf(text, sizeof text, "UIColor(%g, %g, %g, %g)", red_, green_, blue_, alpha_);
  return text;
}

void UIWindow::setRootViewController(UIViewController* controller) {
  rootViewController_ = StrongRef<UIViewController>(controller);
}

void UIWindow::makeKeyAndVisible() {
  hidden_ = false;
  key_ = true;
}

UIScreen* UIScreen::mainScreen() {
  static UIScreen* const screen = makeRef<UIScreen>(CGRectMake(0, 0, 390, 844)).detach();
  return screen;
}

UIDevice* UIDevice::currentDevice() {
  static UIDevice* const device = makeRef<UIDevice>().detach();
  return device;
}

int UIDevice::systemMajorVersion() const noexcept {
  // With 12.4 stored as 1204, the major is 12 and the minor 4; a minor above 99 would spill into
  // the major.
  return gSystemVersion.load() / 100;
}
int UIDevice::systemMinorVersion() const noexcept {
  return gSystemVersion.load() % 100;
}

std::string UIDevice::systemVersion() const {
  return std::to_string(systemMajorVersion()) + "." + std::to_string(systemMinorVersion());
}

void UIDevice::setSystemVersionForTesting(int major, int minor) noexcept {
  // The store is atomic, so every thread's next read sees the new version.
  gSystemVersion.store(major * 100 + minor);
}

bool UIOSVersionAtLeast(int major, int minor) noexcept {
  // UIOSVersionAtLeast(13) on 12.4 compares 1204 with 1300 and fails.
  return gSystemVersion.load() >= major * 100 + minor;
}

NS_DEFINE_ABSTRACT_CLASS(UIColor, NSObject)
NS_DEFINE_CLASS(UIView, UIResponder)
NS_DEFINE_CLASS(UIViewController, UIResponder)
NS_DEFINE_CLASS(UIWindow, UIView)
NS_DEFINE_ABSTRACT_CLASS(UIScreen, NSObject)
NS_DEFINE_ABSTRACT_CLASS(UIDevice, NSObject)
