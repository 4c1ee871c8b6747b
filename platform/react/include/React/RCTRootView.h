#pragma once
#include <Foundation/Foundation.h>
#include <React/RCTBridge.h>
#include <UIKit/UIKit.h>

// The view that shows a JavaScript application. Once its bridge has loaded
// the bundle (at once when it already has, and again after every reload), it
// starts the application: AppRegistry.runApplication(moduleName,
// {rootTag, initialProps}).
class RCTRootView : public UIView {
 public:
  RCTRootView(RCTBridge* bridge, NSString* moduleName, NSDictionary* initialProperties);

  RCTBridge* bridge() const noexcept { return bridge_.get(); }
  NSString* moduleName() const noexcept { return moduleName_.get(); }
  NSDictionary* appProperties() const noexcept { return appProperties_.get(); }
  std::int64_t reactTag() const noexcept { return reactTag_; }

  // Starts the application in this view; the bridge calls it after each load.
  void runApplication();

 protected:
  ~RCTRootView();

 private:
  StrongRef<RCTBridge> bridge_;
  StrongRef<NSString> moduleName_;
  StrongRef<NSDictionary> appProperties_;
  std::int64_t reactTag_;
};

NS_DECLARE_CLASS(RCTRootView);
