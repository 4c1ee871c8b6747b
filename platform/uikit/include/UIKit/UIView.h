#pragma once
#include <Foundation/Foundation.h>
#include <UIKit/UIGeometry.h>
#include <UIKit/UIResponder.h>

// An RGBA colour. The named colours are shared instances.
class UIColor : public NSObject {
 public:
  UIColor(double red, double green, double blue, double alpha) noexcept
      : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

  static UIColor* whiteColor();
  static UIColor* blackColor();
  // The background of the system's interface; needs OS 13 or later.
  static UIColor* systemBackgroundColor();

  double red() const noexcept { return red_; }
  double green() const noexcept { return green_; }
  double blue() const noexcept { return blue_; }
  double alpha() const noexcept { return alpha_; }

  bool isEqual(const NSObject* other) const noexcept override;
  std::string description() const override;

 protected:
  ~UIColor() = default;

 private:
  double red_, green_, blue_, alpha_;
};

class UIView : public UIResponder {
 public:
  UIView() = default;
  explicit UIView(CGRect frame) noexcept : frame_(frame) {}

  CGRect frame() const noexcept { return frame_; }
  void setFrame(CGRect frame) noexcept { frame_ = frame; }
  UIColor* backgroundColor() const noexcept { return backgroundColor_.get(); }
  void setBackgroundColor(UIColor* color) noexcept { backgroundColor_ = StrongRef<UIColor>(color); }

 protected:
  ~UIView() = default;

 private:
  CGRect frame_;
  StrongRef<UIColor> backgroundColor_;
};

class UIViewController : public UIResponder {
 public:
  UIView* view() const noexcept { return view_.get(); }
  void setView(UIView* view) noexcept { view_ = StrongRef<UIView>(view); }

 protected:
  ~UIViewController() = default;

 private:
  StrongRef<UIView> view_;
};

class UIWindow : public UIView {
 public:
  using UIView::UIView;

  UIViewController* rootViewController() const noexcept { return rootViewController_.get(); }
  void setRootViewController(UIViewController* controller);
  // Shows the window and makes it the application's key window.
  void makeKeyAndVisible();
  bool isKeyWindow() const noexcept { return key_; }
  bool isHidden() const noexcept { return hidden_; }

 protected:
  ~UIWindow() = default;

 private:
  StrongRef<UIViewController> rootViewController_;
  bool key_ = false;
  bool hidden_ = true;
};

class UIScreen : public NSObject {
 public:
  explicit UIScreen(CGRect bounds) noexcept : bounds_(bounds) {}
  // A phone-sized screen, 390 x 844 points.
  static UIScreen* mainScreen();
  CGRect bounds() const noexcept { return bounds_; }

 protected:
  ~UIScreen() = default;

 private:
  CGRect bounds_;
};

// The device and its OS version (16.0 unless a test sets another).
class UIDevice : public NSObject {
 public:
  static UIDevice* currentDevice();
  int systemMajorVersion() const noexcept;
  int systemMinorVersion() const noexcept;
  std::string systemVersion() const;
  // For tests: the OS version this process reports from now on.
  static void setSystemVersionForTesting(int major, int minor = 0) noexcept;

 protected:
  UIDevice() = default;
  ~UIDevice() = default;
};

// The equivalent of `@available(iOS major, *)`.
bool UIOSVersionAtLeast(int major, int minor = 0) noexcept;

NS_DECLARE_CLASS(UIColor);
NS_DECLARE_CLASS(UIView);
NS_DECLARE_CLASS(UIViewController);
NS_DECLARE_CLASS(UIWindow);
NS_DECLARE_CLASS(UIScreen);
NS_DECLARE_CLASS(UIDevice);
