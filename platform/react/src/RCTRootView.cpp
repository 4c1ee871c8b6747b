#include <React/RCTAssert.h>
#include <React/RCTRootView.h>

#include <Foundation/NSJSONSerialization.h>

#include <string>

namespace {

RCTBridge* requireBridge(RCTBridge* bridge) {
  if (bridge == nullptr) {
    NSException::raise(NSInvalidArgumentException, "RCTRootView needs a bridge");
  }
  return bridge;
}

NSString* requireModuleName(NSString* moduleName) {
  if (moduleName == nullptr || moduleName->length() == 0) {
    NSException::raise(NSInvalidArgumentException,
                       "RCTRootView needs the name of the module to run");
  }
  return moduleName;
}

}  // namespace

RCTRootView::RCTRootView(RCTBridge* bridge, NSString* moduleName, NSDictionary* initialProperties)
    : bridge_(requireBridge(bridge)),
      moduleName_(requireModuleName(moduleName)),
      appProperties_(initialProperties),
      reactTag_(bridge->allocateRootTag()) {
  bridge_->registerRootView(this);
  if (bridge_->isLoaded()) {
    try {
      runApplication();
    } catch (...) {
      // No destructor runs for a view that failed to construct; the bridge
      // must not keep pointing at it.
      bridge_->unregisterRootView(this);
      throw;
    }
  }
}

RCTRootView::~RCTRootView() {
  bridge_->unregisterRootView(this);
}

void RCTRootView::runApplication() {
  // Written by hand around the two values so that JavaScript sees rootTag
  // before initialProps, in the order the phone sends them.
  std::string args;
  try {
    NSObject* props =
        appProperties_ ? static_cast<NSObject*>(appProperties_.get()) : NSDictionary::dictionary();
    args = "[" + NSJSONSerialization::stringWithJSONObject(moduleName_.get()) +
           ",{\"rootTag\":" + std::to_string(reactTag_) +
           ",\"initialProps\":" + NSJSONSerialization::stringWithJSONObject(props) + "}]";
  } catch (const NSException& e) {
    RCTFatal(NSError::make(std::string(RCTErrorDomain), 0,
                           "cannot run " + std::string(moduleName_->view()) +
                               ": its initial properties have no JSON form: " + e.reason())
                 .get());
  }
  bridge_->enqueueJSCallWithJSONArguments("AppRegistry", "runApplication", args);
}

NS_DEFINE_ABSTRACT_CLASS(RCTRootView, UIView)
