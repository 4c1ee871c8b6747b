/*
 * Declares the small immutable values the runtime passes around. NSNumber keeps one of a boolean,
 * a 64-bit integer or a double in a variant and reports which one it holds. NSNull is one shared
 * object used where nil cannot be stored, and NSArray holds a strong reference to each element in
 * a vector that NSMutableArray can append to. Every destructor is protected, so outside code
 * cannot destroy these objects directly; they end through NSObject's release.
 */
#pragma once
// Small value objects: numbers, booleans, null and arrays.
#include <Foundation/NSObject.h>
#include <Foundation/NSRuntime.h>

#include <cstdint>
#include <initializer_list>
#include <variant>
#include <vector>

class NSNumber : public NSObject {
 public:
  explicit NSNumber(bool value) noexcept : value_(value) {}
  explicit NSNumber(std::int64_t value) noexcept : value_(value) {}
  // Without this overload an int argument would be ambiguous, since int converts to int64_t,
  // double and bool at the same rank. Widening it here makes NSNumber(5) hold the integer 5.
  explicit NSNumber(int value) noexcept : value_(std::int64_t{value}) {}
  explicit NSNumber(double value) noexcept : value_(value) {}

  static NSNumber* numberWithBool(bool value);
  static NSNumber* numberWithInteger(std::int64_t value);
  static NSNumber* numberWithDouble(double value);

  bool isBool() const noexcept { return std::holds_alternative<bool>(value_); }
  bool isInteger() const noexcept { return std::holds_alternative<std::int64_t>(value_); }
  bool boolValue() const noexcept;
  std::int64_t integerValue() const noexcept;
  double doubleValue() const noexcept;

  bool isEqual(const NSObject* other) const noexcept override;
  std::size_t hash() const noexcept override;
  std::string description() const override;

 protected:
  ~NSNumber() = default;

 private:
  std::variant<bool, std::int64_t, double> value_;
};

// The one null object, for places where nil cannot stand (collections).
class NSNull : public NSObject {
 public:
  static NSNull* null();
  std::string description() const override { return "<null>"; }

 protected:
  NSNull() = default;
  ~NSNull() = default;
};

// An immutable ordered collection that holds a reference to each element.
class NSArray : public NSObject {
 public:
  NSArray() = default;
  // Takes the vector's references as they are, by move; no element is copied.
  explicit NSArray(std::vector<StrongRef<NSObject>> items) noexcept : items_(std::move(items)) {}
  NSArray(std::initializer_list<NSObject*> items);

  std::size_t count() const noexcept { return items_.size(); }
  NSObject* objectAtIndex(std::size_t index) const;  // raises NSRangeException
  const std::vector<StrongRef<NSObject>>& items() const noexcept { return items_; }

  bool isEqual(const NSObject* other) const noexcept override;
  std::string description() const override;

 protected:
  ~NSArray() = default;
  std::vector<StrongRef<NSObject>> items_;
};

class NSMutableArray : public NSArray {
 public:
  using NSArray::NSArray;
  void addObject(NSObject* object);  // raises NSInvalidArgumentException on null

 protected:
  ~NSMutableArray() = default;
};

// Each line declares class_of<T>() for one type; its record must be defined exactly once with one
// of the NS_DEFINE_ macros.
NS_DECLARE_CLASS(NSNumber);
NS_DECLARE_CLASS(NSNull);
NS_DECLARE_CLASS(NSArray);
NS_DECLARE_CLASS(NSMutableArray);
