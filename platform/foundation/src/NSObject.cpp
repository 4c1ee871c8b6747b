#include <Foundation/NSObject.h>

#include <Foundation/NSException.h>
#include <Foundation/NSRuntime.h>
#include <Foundation/NSString.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <typeinfo>
#include <vector>

void NSObject::retain() const noexcept {
  if (isImmortal()) return;
  refs_.fetch_add(1, std::memory_order_relaxed);
}

void NSObject::release() const noexcept {
  if (isImmortal()) return;
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) dealloc();
}

std::size_t NSObject::retainCount() const noexcept {
  return refs_.load(std::memory_order_relaxed);
}

bool NSObject::isImmortal() const noexcept {
  return (refs_.load(std::memory_order_relaxed) & kImmortal) != 0;
}

std::size_t NSObject::hash() const noexcept {
  return std::hash<const void*>{}(this);
}

std::string NSObject::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return std::string("<object ") + address + ">";
}

namespace {

// One stack of deferred releases per thread. scopes holds, for each open
// scope, the stack's height when it was opened; a scope's token is its depth
// (1 for the outermost), so that no token is null.
struct ReleaseStack {
  std::vector<const NSObject*> entries;
  std::vector<std::size_t> scopes;

  void popTo(std::size_t height) noexcept {
    // A release may defer more releases (a dealloc that autoreleases); they
    // land above height and are drained by the same loop.
    while (entries.size() > height) {
      const NSObject* object = entries.back();
      entries.pop_back();
      object->release();
    }
  }
  ~ReleaseStack() { popTo(0); }
};

ReleaseStack& releaseStack() noexcept {
  thread_local ReleaseStack stack;
  return stack;
}

}  // namespace

NSObject* NSObject::autorelease() const noexcept {
  auto* self = const_cast<NSObject*>(this);
  if (isImmortal()) return self;
  ReleaseStack& stack = releaseStack();
  if (stack.scopes.empty()) {
    // As on the phone: the object is reported and leaks rather than being
    // released early.
    std::fprintf(stderr,
                 "objc[%d]: MISSING POOLS: Object %p autoreleased with no pool in place - "
                 "just leaking\n",
                 static_cast<int>(getpid()), static_cast<const void*>(this));
    return self;
  }
  stack.entries.push_back(this);
  return self;
}

void* objc_autoreleasePoolPush() {
  NSInstallUncaughtExceptionHandler();
  ReleaseStack& stack = releaseStack();
  stack.scopes.push_back(stack.entries.size());
  return reinterpret_cast<void*>(stack.scopes.size());
}

void objc_autoreleasePoolPop(void* token) {
  ReleaseStack& stack = releaseStack();
  const auto depth = reinterpret_cast<std::size_t>(token);
  if (depth == 0 || depth > stack.scopes.size()) {
    NSException::raise(NSInternalInconsistencyException,
                       "objc_autoreleasePoolPop: the token does not name an open scope");
  }
  // Closing a scope closes the inner ones left open too.
  const std::size_t height = stack.scopes[depth - 1];
  stack.scopes.resize(depth - 1);
  stack.popTo(height);
}

std::size_t objc_autoreleasePoolPendingCount() noexcept {
  return releaseStack().entries.size();
}

// Runtime ------------------------------------------------------------------

// Bounds of the class-record section, provided by the linker.
extern "C" {
extern const objc_class __start_quenmoor_classes[] __attribute__((weak));
extern const objc_class __stop_quenmoor_classes[] __attribute__((weak));
}

NS_DEFINE_ROOT_CLASS(NSObject)

Class objc_lookUpClass(const char* name) noexcept {
  if (name == nullptr || __start_quenmoor_classes == nullptr) return nullptr;
  const std::string_view wanted(name);
  for (const objc_class* record = __start_quenmoor_classes; record != __stop_quenmoor_classes;
       ++record) {
    if (wanted == record->name) return record;
  }
  return nullptr;
}

Class NSClassFromString(NSString* name) noexcept {
  return name == nullptr ? nullptr : objc_lookUpClass(name->UTF8String());
}

NSString* NSStringFromClass(Class cls) {
  if (cls == nullptr) return nullptr;
  return NSString::stringWithUTF8String(cls->name);
}

StrongRef<NSObject> class_createInstance(Class cls) {
  if (cls == nullptr || cls->create == nullptr) return nullptr;
  return StrongRef<NSObject>::adopt(cls->create());
}

bool class_isSubclassOf(Class sub, Class cls) noexcept {
  for (Class c = sub; c != nullptr; c = c->superclass ? c->superclass() : nullptr) {
    if (c == cls) return true;
  }
  return false;
}
