#pragma once
// The object model: reference-counted objects, the strong reference that holds
// them, and the scope for deferred releases.
//
// Conventions, as on the phone:
// - An object starts with one reference, owned by whoever made it (makeRef).
// - Arguments are borrowed (T*). A function that returns T* hands back a
//   reference the caller does not own: borrowed from a longer-lived owner, or
//   deferred to the innermost open release scope (autorelease).
// - Functions named make..., copy or mutableCopy return StrongRef<T>: owned.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

class NSObject {
 public:
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;

  // Thread-safe. The last release deallocates.
  void retain() const noexcept;
  void release() const noexcept;
  std::size_t retainCount() const noexcept;

  // Defers one release to the innermost open scope of this thread and returns
  // this object, still usable until that scope closes.
  NSObject* autorelease() const noexcept;

  virtual bool isEqual(const NSObject* other) const noexcept { return other == this; }
  virtual std::size_t hash() const noexcept;
  virtual std::string description() const;

  // Immortal objects ignore retain and release: compile-time constants and
  // process-wide singletons.
  bool isImmortal() const noexcept;

 protected:
  struct ImmortalTag {};
  constexpr NSObject() noexcept = default;
  constexpr explicit NSObject(ImmortalTag) noexcept : refs_(kImmortal) {}
  // Objects are destroyed only through dealloc, never by a caller; a trivial
  // destructor lets compile-time constants live without an exit-time hook.
  ~NSObject() = default;

  void makeImmortal() const noexcept { refs_.store(kImmortal, std::memory_order_relaxed); }

 private:
  template <class T>
  friend class Allocated;
  static constexpr std::uint32_t kImmortal = 0x8000'0000u;

  // Frees the object; implemented by Allocated<T>, the only way to allocate one.
  virtual void dealloc() const noexcept = 0;

  mutable std::atomic<std::uint32_t> refs_{1};
};

// The heap form of every object: makeRef<T> allocates Allocated<T>, whose
// dealloc deletes the most-derived type.
template <class T>
class Allocated final : public T {
 public:
  template <class... Args>
  explicit Allocated(Args&&... args) : T(std::forward<Args>(args)...) {}

 private:
  void dealloc() const noexcept override { delete this; }
};

// RAII owner of one reference. Copying takes another reference; destruction
// (on every way out, exceptions included) drops it.
template <class T>
class StrongRef {
 public:
  constexpr StrongRef() noexcept = default;
  constexpr StrongRef(std::nullptr_t) noexcept {}
  // Takes a new reference to p (like assigning to a strong variable).
  explicit StrongRef(T* p) noexcept : p_(p) {
    if (p_) p_->retain();
  }
  // Takes over a reference the caller already owns.
  static StrongRef adopt(T* p) noexcept {
    StrongRef r;
    r.p_ = p;
    return r;
  }

  StrongRef(const StrongRef& o) noexcept : StrongRef(o.p_) {}
  StrongRef(StrongRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  StrongRef(const StrongRef<U>& o) noexcept : StrongRef(o.get()) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  StrongRef(StrongRef<U>&& o) noexcept : p_(o.detach()) {}

  StrongRef& operator=(StrongRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~StrongRef() {
    if (p_) p_->release();
  }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // Gives up ownership without dropping the reference.
  [[nodiscard]] T* detach() noexcept { return std::exchange(p_, nullptr); }
  // Hands the reference to the innermost open release scope; the object stays
  // valid until that scope closes.
  T* autorelease() && noexcept {
    T* p = detach();
    if (p) p->autorelease();
    return p;
  }
  void reset() noexcept { StrongRef().swap(*this); }
  void swap(StrongRef& o) noexcept { std::swap(p_, o.p_); }

  friend bool operator==(const StrongRef& a, const StrongRef& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const StrongRef& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Allocates a new object; the caller owns its one reference.
template <class T, class... Args>
StrongRef<T> makeRef(Args&&... args) {
  return StrongRef<T>::adopt(new Allocated<T>(std::forward<Args>(args)...));
}

// The scope for deferred releases. Push returns a token; popping it performs,
// newest first, every release deferred on this thread since the push,
// including those of inner scopes left open. Scopes nest; each thread has its
// own stack.
void* objc_autoreleasePoolPush();
void objc_autoreleasePoolPop(void* token);

// Releases deferred so far on this thread that are still waiting; for tests.
std::size_t objc_autoreleasePoolPendingCount() noexcept;

// RAII form of push/pop, for platform code (the entry point spells it out).
class NSAutoreleaseScope {
 public:
  NSAutoreleaseScope() : token_(objc_autoreleasePoolPush()) {}
  ~NSAutoreleaseScope() { objc_autoreleasePoolPop(token_); }
  NSAutoreleaseScope(const NSAutoreleaseScope&) = delete;
  NSAutoreleaseScope& operator=(const NSAutoreleaseScope&) = delete;

 private:
  void* token_;
};
