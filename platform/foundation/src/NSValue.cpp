/*
 * Implements NSNumber over a bool, 64-bit integer or double, together with the NSNull singleton
 * and the NSArray and NSMutableArray classes, which refuse nil. The class factories autorelease
 * the new object, so the caller gets a pointer it does not own. Numbers convert between kinds on
 * demand and compare by value, so integer 42 equals double 42.0. They hash through the double form
 * to stay consistent with that.
 */
#include <Foundation/NSException.h>
#include <Foundation/NSValue.h>

#include <cmath>
#include <functional>
#include <string>

NSNumber* NSNumber::numberWithBool(bool value) {
  return makeRef<NSNumber>(value).autorelease();
}
NSNumber* NSNumber::numberWithInteger(std::int64_t value) {
  return makeRef<NSNumber>(value).autorelease();
}
NSNumber* NSNumber::numberWithDouble(double value) {
  return makeRef<NSNumber>(value).autorelease();
}

bool NSNumber::boolValue() const noexcept {
  // Any nonzero value of any kind reads as true, so 0.5 is true.
  return std::visit([](auto v) { return v != 0; }, value_);
}

std::int64_t NSNumber::integerValue() const noexcept {
  return std::visit(
      [](auto v) -> std::int64_t {
        if constexpr (std::is_same_v<decltype(v), double>) {
          // Out-of-range and NaN values have no integer; clamp rather than
          // invoke undefined behaviour.
          if (std::isnan(v)) return 0;
          // 9.2233720368547758e18 is 2^63, the first double past INT64_MAX, so 1e300 clamps to
          // INT64_MAX. -2^63 itself fits exactly, so the lower test may use <=.
          if (v >= 9.2233720368547758e18) return INT64_MAX;
          if (v <= -9.2233720368547758e18) return INT64_MIN;
          return static_cast<std::int64_t>(v);
        } else {
          return static_cast<std::int64_t>(v);
        }
      },
      value_);
}

double NSNumber::doubleValue() const noexcept {
  return std::visit([](auto v) { return static_cast<double>(v); }, value_);
}

bool NSNumber::isEqual(const NSObject* other) const noexcept {
  const auto* number = dynamic_cast<const NSNumber*>(other);
  if (number == nullptr) return false;
  // Two integers compare exactly as int64; any other pair is widened to double.
  if (isInteger() && number->isInteger()) return integerValue() == number->integerValue();
  return doubleValue() == number->doubleValue();
}

std::size_t NSNumber::hash() const noexcept {
  // Hashing the double form keeps 42 and 42.0 on the same hash, as isEqual requires.
  return std::hash<double>{}(doubleValue());
}

std::string NSNumber::description() const {
  if (isBool()) return boolValue() ? "1" : "0";
  if (isInteger()) return std::to_string(integerValue());
  // std::to_string prints six decimals, so 2.5 reads "2.500000".
  std::string text = std::to_string(doubleValue());
  return text;
}

NSNull* NSNull::null() {
  // The one instance, made on first use and never freed.
  static NSNull* const instance = [] {
    // detach gives up the StrongRef, so the static keeps the only reference. makeImmortal lets
    // later retain and release calls leave it alive.
    NSNull* made = makeRef<NSNull>().detach();
    made->makeImmortal();
    return made;
  }();
  return instance;
}

NSArray::NSArray(std::initializer_list<NSObject*> items) {
  items_.reserve(items.size());
  for (NSObject* item : items) {
    if (item == nullptr) {
      // Raising ends construction at the first nil item.
      NSException::raise(NSInvalidArgumentException, "NSArray: attempt to insert nil object");
    }
    items_.emplace_back(item);
  }
}

NSObject* NSArray::objectAtIndex(std::size_t index) const {
  if (index >= items_.size()) {
    // For example, index 3 in a one-element array gives "NSArray: index 3 beyond bounds [0 .. 1)".
    NSException::raise(NSRangeException, "NSArray: index " + std::to_string(index) +
                                             " beyond bounds [0 .. " +
                                             std::to_string(items_.size()) + ")");
  }
  return items_[index].get();
}

bool NSArray::isEqual(const NSObject* other) const noexcept {
  const auto* array = dynamic_cast<const NSArray*>(other);
  // The count is checked first so the loop can index both arrays. Elements then compare pairwise,
  // in order, with each element's own isEqual.
  if (array == nullptr || array->count() != count()) return false;
  for (std::size_t i = 0; i < count(); ++i) {
    if (!items_[i]->isEqual(array->items_[i].get())) return false;
  }
  return true;
}

std::string NSArray::description() const {
  std::string text = "(";
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // Two items give "(a, b)"; no items give "()".
    text += (i ? ", " : "") + items_[i]->description();
  }
  return text + ")";
}

void NSMutableArray::addObject(NSObject* object) {
  if (object == nullptr) {
    NSException::raise(NSInvalidArgumentException, "NSMutableArray: attempt to insert nil object");
  }
  items_.emplace_back(object);
}

NS_DEFINE_ABSTRACT_CLASS(NSNumber, NSObject)
NS_DEFINE_ABSTRACT_CLASS(NSNull, NSObject)
NS_DEFINE_CLASS(NSArray, NSObject)
NS_DEFINE_CLASS(NSMutableArray, NSArray)
