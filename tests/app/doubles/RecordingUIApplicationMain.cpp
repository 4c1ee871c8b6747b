// Stands in for UIApplicationMain at link time, so that the real entry point
// can be run as a process and watched. It prints what it received; the
// environment scripts its answer: PROBE_STATUS (returned), PROBE_THROW (raise).
#include <UIKit/UIKit.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

// Released when the entry point's release scope closes, before the name
// (deferred releases run newest first); reports whether the entry point had
// already dropped its own reference to the name by then.
class ScopeCloseWitness : public NSObject {
 public:
  explicit ScopeCloseWitness(NSString* name) : name_(name) {}

 protected:
  ~ScopeCloseWitness() {
    std::printf("name references when the scope closes=%zu\n", name_->retainCount());
  }

 private:
  NSString* name_;
};

}  // namespace

int UIApplicationMain(int argc, char* argv[], NSString* principalClassName,
                      NSString* delegateClassName) {
  std::printf("argc=%d\n", argc);
  for (int i = 0; i < argc; ++i) std::printf("argv[%d]=<%s>\n", i, argv[i]);
  // The loader's own vector: argv[0] is the pointer libc recorded, and the
  // environment follows the vector's terminating null.
  const bool sameVector =
      argv[0] == program_invocation_name && argv[argc] == nullptr && argv + argc + 1 == environ;
  std::printf("same vector=%d\n", sameVector ? 1 : 0);
  std::printf("principal=%s\n", principalClassName ? principalClassName->UTF8String() : "(null)");
  std::printf("delegate=%s\n", delegateClassName ? delegateClassName->UTF8String() : "(null)");
  if (delegateClassName != nullptr) {
    std::printf("name references during the call=%zu\n", delegateClassName->retainCount());
    makeRef<ScopeCloseWitness>(delegateClassName).autorelease();
  }
  std::fflush(stdout);
  if (std::getenv("PROBE_THROW") != nullptr) {
    NSException::raise(NSInternalInconsistencyException, "raised inside UIApplicationMain");
  }
  const char* status = std::getenv("PROBE_STATUS");
  return status ? std::atoi(status) : 0;
}
