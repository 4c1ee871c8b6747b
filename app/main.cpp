/*
 * Starts the application under AppDelegate's class name inside one release scope, which is dropped
 * and closed once UIApplicationMain returns.
 */
#include <UIKit/UIKit.h>

#include "AppDelegate.h"

int main(int argc, char* argv[]) {
  void* scope = objc_autoreleasePoolPush();
  StrongRef<NSString> delegateClassName(NSStringFromClass(class_of<AppDelegate>()));
  const int status = UIApplicationMain(argc, argv, nullptr, delegateClassName.get());
  delegateClassName.reset();
  objc_autoreleasePoolPop(scope);
  return status;
}
