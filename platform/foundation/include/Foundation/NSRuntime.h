#pragma once
// The runtime's class records: a class is registered under a name with its
// superclass and a way to make an instance, and can be found by that name.
//
// A record is constant data placed in the "quenmoor_classes" linker section,
// which the runtime scans when asked for a name. Registering a class thus runs
// no code at load time: no static initialiser, no load hook.
//
//   // in the header, after the class:   NS_DECLARE_CLASS(AppDelegate);
//   // in one source file:                NS_DEFINE_CLASS(AppDelegate, RCTAppDelegate);

#include <Foundation/NSObject.h>

class NSString;

struct objc_class {
  const char* name;
  const objc_class* (*superclass)();  // null for a root class
  NSObject* (*create)();              // a new instance with one reference; null if abstract
};
using Class = const objc_class*;

// The class object of T; specialised by NS_DEFINE_CLASS.
template <class T>
Class class_of() noexcept;

// The registered class named `name`, or null.
Class NSClassFromString(NSString* name) noexcept;
Class objc_lookUpClass(const char* name) noexcept;

// The name the class is registered under, as a string the caller does not own.
NSString* NSStringFromClass(Class cls);

// A new instance of cls with one reference owned by the caller, or null when
// the class cannot be instantiated.
StrongRef<NSObject> class_createInstance(Class cls);

// True when cls is sub or an ancestor of sub.
bool class_isSubclassOf(Class sub, Class cls) noexcept;

#define NS_DECLARE_CLASS(T) \
  template <>               \
  Class class_of<T>() noexcept

#define NS_CLASS_RECORD_ATTRIBUTES __attribute__((used, section("quenmoor_classes"), aligned(8)))

namespace nsruntime_detail {
template <class T>
NSObject* createInstance() {
  return makeRef<T>().detach();
}
}  // namespace nsruntime_detail

#define NS_DEFINE_CLASS_RECORD(T, SUPERFN, CREATEFN)                                        \
  namespace {                                                                               \
  NS_CLASS_RECORD_ATTRIBUTES const objc_class objc_class_record_##T{#T, SUPERFN, CREATEFN}; \
  }                                                                                         \
  template <>                                                                               \
  [[maybe_unused]] Class class_of<T>() noexcept {                                           \
    return &objc_class_record_##T;                                                          \
  }

// A class whose instances are made with makeRef<T>().
#define NS_DEFINE_CLASS(T, SUPER) \
  NS_DEFINE_CLASS_RECORD(T, &class_of<SUPER>, &nsruntime_detail::createInstance<T>)
// A class that cannot be instantiated by name (abstract, or needs arguments).
#define NS_DEFINE_ABSTRACT_CLASS(T, SUPER) NS_DEFINE_CLASS_RECORD(T, &class_of<SUPER>, nullptr)
#define NS_DEFINE_ROOT_CLASS(T) \
  NS_DEFINE_CLASS_RECORD(T, nullptr, &nsruntime_detail::createInstance<T>)

NS_DECLARE_CLASS(NSObject);
