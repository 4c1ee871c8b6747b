#pragma once
#include <Foundation/Foundation.h>
#include <UIKit/UIResponder.h>

class UIApplication;

// The application delegate protocol: the life-cycle callbacks an application
// delegate may answer. The defaults do nothing and answer yes.
class UIApplicationDelegate {
 public:
  virtual bool applicationDidFinishLaunchingWithOptions(UIApplication* application,
                                                        NSDictionary* launchOptions);
  virtual void applicationWillTerminate(UIApplication* application);

 protected:
  ~UIApplicationDelegate() = default;
};

// The application object: one shared instance while the application runs.
class UIApplication : public UIResponder {
 public:
  UIApplication() = default;

  // The running application, or null outside UIApplicationMain.
  static UIApplication* sharedApplication() noexcept;

  // The delegate; the application holds a reference to the object.
  UIApplicationDelegate* delegate() const noexcept { return delegate_; }
  NSObject* delegateObject() const noexcept { return delegateObject_.get(); }
  void setDelegate(NSObject* delegate);

 protected:
  ~UIApplication() = default;

 private:
  friend int UIApplicationMain(int, char**, NSString*, NSString*);
  static void setSharedApplication(UIApplication* application) noexcept;

  StrongRef<NSObject> delegateObject_;
  UIApplicationDelegate* delegate_ = nullptr;
};

// Runs the application on the calling (main) thread: makes the application
// object (of the class named principalClassName, or UIApplication when null)
// and the delegate (of the class named delegateClassName), calls the launch
// callback with no launch options, then runs the main run loop until SIGTERM
// or SIGINT, calls applicationWillTerminate and returns 0.
// An unknown class name raises NSInvalidArgumentException.
int UIApplicationMain(int argc, char* argv[], NSString* principalClassName,
                      NSString* delegateClassName);

NS_DECLARE_CLASS(UIApplication);
