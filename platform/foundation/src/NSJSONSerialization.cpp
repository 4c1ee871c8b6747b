/*
 * Converts between JSON text and Foundation objects through nlohmann::json. Reading parses the
 * text, then fromJSON maps each value recursively. Writing runs toJSON over the object tree before
 * dumping it. Both walks carry a depth, bounded by kMaxDepth for arrays and dictionaries, and a
 * path such as $.items[2].name that names where a failure happened. Every failure raises
 * NSInvalidArgumentException.
 */
#include <Foundation/NSJSONSerialization.h>

#include <Foundation/NSDictionary.h>
#include <Foundation/NSException.h>
#include <Foundation/NSString.h>
#include <Foundation/NSValue.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;

[[noreturn]] void invalid(std::string reason) {
  NSException::raise(NSInvalidArgumentException, std::move(reason));
}

// nlohmann prefixes its messages with "[json.exception.kind.N] "; the rest is
// what a reader needs.
std::string withoutLibraryPrefix(const char* message) {
  std::string text(message);
  if (text.starts_with("[json.exception.")) {
    if (const std::size_t end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

std::string depthMessage(const std::string& where) {
  return "nested deeper than " + std::to_string(NSJSONSerialization::kMaxDepth) + " levels at " +
         where;
}

// The root is read at depth 0, and each array or object raises when its own depth has reached
// kMaxDepth, so at most kMaxDepth containers can nest; scalars are never limited.
StrongRef<NSObject> fromJSON(const json& value, int depth, const std::string& where) {
  switch (value.type()) {
    case json::value_t::null:
      // JSON null maps to the shared NSNull object, so it can sit inside arrays and dictionaries.
      return StrongRef<NSObject>(NSNull::null());
    case json::value_t::boolean:
      return makeRef<NSNumber>(value.get<bool>());
    case json::value_t::number_integer:
      return makeRef<NSNumber>(value.get<std::int64_t>());
    case json::value_t::number_unsigned: {
      // Non-negative integers can arrive here; 18446744073709551615 exceeds INT64_MAX and becomes
      // the double 1.8446744073709552e19.
      const auto number = value.get<std::uint64_t>();
      // Beyond the signed range only a double can hold it, as in JavaScript.
      if (number > static_cast<std::uint64_t>(INT64_MAX)) {
        return makeRef<NSNumber>(static_cast<double>(number));
      }
      return makeRef<NSNumber>(static_cast<std::int64_t>(number));
    }
    case json::value_t::number_float:
      return makeRef<NSNumber>(value.get<double>());
    case json::value_t::string:
      return NSString::make(value.get<std::string>());
    case json::value_t::array: {
      if (depth >= NSJSONSerialization::kMaxDepth) invalid("invalid JSON: " + depthMessage(where));
      std::vector<StrongRef<NSObject>> items;
      items.reserve(value.size());
      for (std::size_t i = 0; i < value.size(); ++i) {
        items.push_back(fromJSON(value[i], depth + 1, where + "[" + std::to_string(i) + "]"));
      }
      return makeRef<NSArray>(std::move(items));
    }
    case json::value_t::object: {
      if (depth >= NSJSONSerialization::kMaxDepth) invalid("invalid JSON: " + depthMessage(where));
      NSDictionary::Storage entries;
      // The parsed object already holds unique keys, so emplace never meets a duplicate.
      for (const auto& [key, item] : value.items()) {
        entries.emplace(key, fromJSON(item, depth + 1, where + "." + key));
      }
      return makeRef<NSDictionary>(std::move(entries));
    }
    case json::value_t::binary:
    case json::value_t::discarded:
      break;
  }
  // Reached only for the binary and discarded kinds, which text parsing does not produce.
  invalid("invalid JSON at " + where + ": a value of no JSON kind");
}

json toJSON(const NSObject* object, int depth, const std::string& where) {
  if (object == nullptr) invalid("cannot write JSON: nil at " + where + " has no JSON form");
  // The checks run from most specific to least; mutable arrays and dictionaries match their
  // immutable base classes below.
  if (const auto* string = dynamic_cast<const NSString*>(object)) {
    return json(std::string(string->view()));
  }
  if (const auto* number = dynamic_cast<const NSNumber*>(object)) {
    if (number->isBool()) return json(number->boolValue());
    if (number->isInteger()) return json(number->integerValue());
    const double value = number->doubleValue();
    // NaN and the infinities have no JSON spelling and are refused, naming where they were found.
    if (!std::isfinite(value)) {
      invalid("cannot write JSON: the number " + number->description() + " at " + where +
              " is not finite");
    }
    return json(value);
  }
  if (dynamic_cast<const NSNull*>(object) != nullptr) return json(nullptr);
  if (const auto* array = dynamic_cast<const NSArray*>(object)) {
    if (depth >= NSJSONSerialization::kMaxDepth) {
      invalid("cannot write JSON: " + depthMessage(where));
    }
    json out = json::array();
    for (std::size_t i = 0; i < array->count(); ++i) {
      out.push_back(
          toJSON(array->items()[i].get(), depth + 1, where + "[" + std::to_string(i) + "]"));
    }
    return out;
  }
  if (const auto* dictionary = dynamic_cast<const NSDictionary*>(object)) {
    if (depth >= NSJSONSerialization::kMaxDepth) {
      invalid("cannot write JSON: " + depthMessage(where));
    }
    json out = json::object();
    for (const auto& [key, value] : dictionary->entries()) {
      // Keys are copied as written; Storage's keys are already unique.
      out[key] = toJSON(value.get(), depth + 1, where + "." + key);
    }
    return out;
  }
  // Any other object raises with its own description in the message.
  invalid("cannot write JSON: the value at " + where + " (" + object->description() +
          ") has no JSON form; only dictionaries, arrays, strings, numbers and NSNull have one");
}

}  // namespace

StrongRef<NSObject> NSJSONSerialization::JSONObjectWithString(std::string_view text) {
  json parsed;
  try {
    // Only parse errors are rewritten; any other exception from the library passes through
    // unchanged.
    parsed = json::parse(text);
  } catch (const json::parse_error& e) {
    invalid("invalid JSON: " + withoutLibraryPrefix(e.what()));
  }
  return fromJSON(parsed, 0, "$");
}

std::string NSJSONSerialization::stringWithJSONObject(const NSObject* object) {
  // Building the tree first raises structural errors with a path, before dump runs.
  const json value = toJSON(object, 0, "$");
  try {
    return value.dump();
  } catch (const json::type_error& e) {
    // The one failure left to the writer: a string that is not UTF-8.
    invalid("cannot write JSON: " + withoutLibraryPrefix(e.what()));
  }
}

bool NSJSONSerialization::isValidJSONObject(const NSObject* object) noexcept {
  // Does the whole conversion and dump and discards the text, so its cost equals that of a real
  // write. Any exception at all, not only invalid input, makes it answer false.
  try {
    (void)stringWithJSONObject(object);
    return true;
  } catch (...) {
    return false;
  }
}
