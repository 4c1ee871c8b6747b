#include <React/RCTRootView.h>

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
  NSAutoreleaseScope scope;
  auto appParameters = makeRef<NSMutableDictionary>();
  appParameters->setObjectForKey(NSNumber::numberWithInteger(reactTag_), "rootTag");
  appParameters->setObjectForKey(
      appProperties_ ? static_cast<NSObject*>(appProperties_.get()) : NSDictionary::dictionary(),
      "initialProps");
  auto args =
      makeRef<NSArray>(std::initializer_list<NSObject*>{moduleName_.get(), appParameters.get()});
  bridge_->enqueueJSCall("AppRegistry", "runApplication", args.get());
}

NS_DEFINE_ABSTRACT_CLASS(RCTRootView, UIView)
