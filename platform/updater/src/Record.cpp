/*
 * Parses and writes the updater's JSON record, which holds a current and a previous update entry
 * under a format number, and parses an update's manifest, all with nlohmann::json. Each parse runs
 * the text through parseObject and then through field helpers that check presence, then type, then
 * emptiness, then NUL bytes, in that order. Any failure throws FormatError naming the first fault,
 * with a prefix such as current. that points at the field. serializeRecord writes the same shape
 * that parseRecord reads back, with null standing for an absent entry.
 */
#include "Record.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

using nlohmann::json;

namespace codepush {

namespace {

// The only format parseRecord accepts and the one serializeRecord writes; a record carrying 2 is
// refused with "\"format\" is 2, not 1".
constexpr int kRecordFormat = 1;

json parseObject(std::string_view text) {
  // Empty or all-whitespace text, such as "" or "\n  ", gets its own message instead of the
  // parser's unexpected-end error.
  if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; })) {
    throw FormatError("it is empty");
  }
  json value;
  try {
    value = json::parse(text);
  } catch (const json::parse_error& error) {
    // Drop the library's "[json.exception.parse_error.101] " tag.
    std::string message = error.what();
    // The tag is cut only when the message opens with '[' and a "] " follows; any other message is
    // kept whole.
    if (const auto end = message.find("] "); message.starts_with("[") && end != std::string::npos) {
      message.erase(0, end + 2);
    }
    throw FormatError("it is not valid JSON: " + message);
  }
  // Arrays, numbers and strings are valid JSON but are refused here, so every caller can look keys
  // up with find().
  if (!value.is_object()) throw FormatError("it is not a JSON object");
  return value;
}

// where is a prefix such as "current." (empty at top level), so a message reads current."label" is
// missing.
std::string requireString(const json& object, const std::string& where, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw FormatError(where + "\"" + key + "\" is missing");
  if (!it->is_string()) throw FormatError(where + "\"" + key + "\" is not a string");
  return it->get<std::string>();
}

std::string requireNonEmpty(const json& object, const std::string& where, const char* key) {
  std::string value = requireString(object, where, key);
  if (value.empty()) throw FormatError(where + "\"" + key + "\" is empty");
  return value;
}

// A path with a NUL would be cut short by every system call, naming another file.
std::string requirePath(const json& object, const std::string& where, const char* key) {
  std::string value = requireNonEmpty(object, where, key);
  if (value.find('\0') != std::string::npos) {
    throw FormatError(where + "\"" + key + "\" holds a NUL character");
  }
  return value;
}

// A missing key is an error but an explicit null yields nullopt, so every record must state both
// slots.
std::optional<UpdateEntry> parseEntry(const json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end()) throw FormatError(std::string("\"") + key + "\" is missing");
  if (it->is_null()) return std::nullopt;
  if (!it->is_object()) throw FormatError(std::string("\"") + key + "\" is not an object or null");
  const std::string where = std::string(key) + ".";
  UpdateEntry entry;
  entry.label = requireNonEmpty(*it, where, "label");
  entry.hash = requireString(*it, where, "hash");
  // Record hashes must already be lower-case; nothing here lower-cases them, unlike parseManifest.
  if (!isSha256Hex(entry.hash, true)) {
    throw FormatError(where + "\"hash\" is not 64 lower-case hex digits");
  }
  // appVersion and buildNumber are only checked for presence and string type; empty strings pass.
  entry.appVersion = requireString(*it, where, "appVersion");
  entry.buildNumber = requireString(*it, where, "buildNumber");
  entry.bundlePath = requirePath(*it, where, "bundlePath");
  return entry;
}

json entryToJson(const std::optional<UpdateEntry>& entry) {
  // nullptr becomes JSON null, which parseEntry reads back as nullopt.
  if (!entry) return nullptr;
  return json{{"label", entry->label},
              {"hash", entry->hash},
              {"appVersion", entry->appVersion},
              {"buildNumber", entry->buildNumber},
              {"bundlePath", entry->bundlePath}};
}

}  // namespace

bool isSha256Hex(std::string_view text, bool lowerOnly) {
  // The size test comes first, so a 63- or 65-character string is refused before any character is
  // looked at.
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [&](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                  (!lowerOnly && c >= 'A' && c <= 'F');
         });
}

Record parseRecord(std::string_view text) {
  const json value = parseObject(text);
  const auto format = value.find("format");
  if (format == value.end()) throw FormatError("\"format\" is missing");
  // A string "1" or a float 1.0 fails is_number_integer, so get<long long> only ever runs on
  // integers; dump() quotes the bad value, as in "\"format\" is \"1\", not 1".
  if (!format->is_number_integer() || format->get<long long>() != kRecordFormat) {
    throw FormatError("\"format\" is " + format->dump() + ", not " + std::to_string(kRecordFormat));
  }
  Record record;
  // current is parsed first, so when both entries are bad the message names current.
  record.current = parseEntry(value, "current");
  record.previous = parseEntry(value, "previous");
  return record;
}

Manifest parseManifest(std::string_view text) {
  const json value = parseObject(text);
  Manifest manifest;
  manifest.label = requireNonEmpty(value, "", "label");
  manifest.hash = requireString(value, "", "hash");
  // Either case passes here and is then lower-cased below, so the hash compares equal to the
  // lower-case hashes that records require.
  if (!isSha256Hex(manifest.hash, false)) {
    throw FormatError("\"hash\" is not a SHA-256 in hex (64 digits)");
  }
  std::transform(manifest.hash.begin(), manifest.hash.end(), manifest.hash.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  manifest.bundlePath = requirePath(value, "", "bundlePath");
  return manifest;
}

std::string serializeRecord(const Record& record) {
  const json value{{"format", kRecordFormat},
                   {"current", entryToJson(record.current)},
                   {"previous", entryToJson(record.previous)}};
  // Replace rather than throw on text that is not UTF-8.
  return value.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace codepush
