#pragma once
#include <Foundation/NSObject.h>
#include <Foundation/NSRuntime.h>
#include <Foundation/NSString.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

class NSMutableDictionary;

// An immutable map from string keys to objects; it holds a reference to each
// value.
class NSDictionary : public NSObject {
 public:
  using Storage = std::map<std::string, StrongRef<NSObject>, std::less<>>;

  NSDictionary() = default;
  explicit NSDictionary(Storage entries) noexcept : entries_(std::move(entries)) {}

  // The one shared empty dictionary of the process.
  static NSDictionary* dictionary() noexcept;

  std::size_t count() const noexcept { return entries_.size(); }
  NSObject* objectForKey(std::string_view key) const noexcept;
  NSObject* objectForKey(const NSString* key) const noexcept;
  const Storage& entries() const noexcept { return entries_; }

  // A new mutable dictionary with the same entries.
  StrongRef<NSMutableDictionary> mutableCopy() const;

  bool isEqual(const NSObject* other) const noexcept override;
  std::string description() const override;

 protected:
  ~NSDictionary() = default;
  Storage entries_;
};

class NSMutableDictionary : public NSDictionary {
 public:
  using NSDictionary::NSDictionary;

  // Raises NSInvalidArgumentException when object or key is null.
  void setObjectForKey(NSObject* object, const NSString* key);
  void setObjectForKey(NSObject* object, std::string_view key);
  void removeObjectForKey(std::string_view key) noexcept;

 protected:
  ~NSMutableDictionary() = default;
};

NS_DECLARE_CLASS(NSDictionary);
NS_DECLARE_CLASS(NSMutableDictionary);
