#pragma once
#include <Foundation/NSObject.h>

#include <string>
#include <string_view>

// Converts between JSON text and Foundation objects:
//   object <-> NSDictionary     string      <-> NSString
//   array  <-> NSArray          true, false <-> NSNumber (bool)
//   null   <-> NSNull           number      <-> NSNumber (integer when it is
//                               written without fraction or exponent and fits
//                               64 bits, else double)
// Any value may stand at the top level, not only objects and arrays.
class NSJSONSerialization {
 public:
  NSJSONSerialization() = delete;

  // Containers nest at most this deep, in both directions, so that hostile
  // input or a collection that holds itself cannot exhaust the stack.
  static constexpr int kMaxDepth = 512;

  // Parses text into new immutable objects. Raises NSInvalidArgumentException
  // saying where and why the text is not JSON.
  static StrongRef<NSObject> JSONObjectWithString(std::string_view text);

  // Compact JSON text for object. Raises NSInvalidArgumentException naming the
  // value that has no JSON form and where it sits ("$.key[2]").
  static std::string stringWithJSONObject(const NSObject* object);

  // True when stringWithJSONObject would succeed.
  static bool isValidJSONObject(const NSObject* object) noexcept;
};
