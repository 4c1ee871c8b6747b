#include <UIKit/UIApplication.h>

#include <csignal>
#include <string>

// Kept apart from the rest of UIKit so that a test can link the process entry
// point against a recording UIApplicationMain of its own.

namespace {

extern "C" void stopOnSignal(int) {
  NSRunLoop::stopMain();
}

// Turns SIGTERM and SIGINT into a request to leave the run loop while the
// application runs, and restores what was there before on every way out.
class TerminationSignals {
 public:
  TerminationSignals() {
    struct sigaction action {};
    action.sa_handler = &stopOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, &previousTerm_);
    sigaction(SIGINT, &action, &previousInt_);
  }
  ~TerminationSignals() {
    sigaction(SIGTERM, &previousTerm_, nullptr);
    sigaction(SIGINT, &previousInt_, nullptr);
  }
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  struct sigaction previousTerm_ {};
  struct sigaction previousInt_ {};
};

Class classNamed(NSString* name, const char* role) {
  Class cls = NSClassFromString(name);
  if (cls == nullptr) {
    NSException::raise(NSInvalidArgumentException, std::string("Unable to instantiate the ") +
                                                       role + " instance. No class named " +
                                                       name->UTF8String() + " is loaded.");
  }
  return cls;
}

}  // namespace

int UIApplicationMain(int argc, char* argv[], NSString* principalClassName,
                      NSString* delegateClassName) {
  (void)argc;
  (void)argv;
  NSInstallUncaughtExceptionHandler();
  if (!NSIsMainThread()) {
    NSException::raise(NSInternalInconsistencyException,
                       "UIApplicationMain must be called on the main thread");
  }

  Class principal = principalClassName ? classNamed(principalClassName, "UIApplication subclass")
                                       : class_of<UIApplication>();
  StrongRef<NSObject> made = class_createInstance(principal);
  StrongRef<UIApplication> application(dynamic_cast<UIApplication*>(made.get()));
  if (!application) {
    NSException::raise(NSInvalidArgumentException, std::string("the principal class ") +
                                                       principal->name + " is not a UIApplication");
  }

  if (delegateClassName != nullptr) {
    Class delegateClass = classNamed(delegateClassName, "UIApplication delegate");
    StrongRef<NSObject> delegate = class_createInstance(delegateClass);
    if (!delegate) {
      NSException::raise(
          NSInvalidArgumentException,
          std::string("the delegate class ") + delegateClass->name + " cannot be instantiated");
    }
    application->setDelegate(delegate.get());
  }

  // Published for the life of the run, withdrawn on every way out.
  struct Published {
    explicit Published(UIApplication* app) { UIApplication::setSharedApplication(app); }
    ~Published() { UIApplication::setSharedApplication(nullptr); }
  } published(application.get());

  NSRunLoop::resetStop();
  TerminationSignals signals;
  UIApplicationDelegate* delegate = application->delegate();
  if (delegate != nullptr) {
    NSAutoreleaseScope scope;
    delegate->applicationDidFinishLaunchingWithOptions(application.get(), nullptr);
  }
  NSRunLoop::runMain();
  if (delegate != nullptr) {
    NSAutoreleaseScope scope;
    delegate->applicationWillTerminate(application.get());
  }
  NSRunLoop::resetStop();
  return 0;
}
