#pragma once
// The record and manifest formats documented in CodePush.h.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace codepush {

// A record or manifest that cannot be used; what() says why.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct UpdateEntry {
  std::string label;
  std::string hash;
  std::string appVersion;
  std::string buildNumber;
  std::string bundlePath;

  bool operator==(const UpdateEntry&) const = default;
};

struct Record {
  std::optional<UpdateEntry> current;
  std::optional<UpdateEntry> previous;
};

struct Manifest {
  std::string label;
  std::string hash;  // lower-cased
  std::string bundlePath;
};

// Raise FormatError naming the first thing wrong.
Record parseRecord(std::string_view text);
Manifest parseManifest(std::string_view text);

std::string serializeRecord(const Record& record);

// 64 hex digits; lower case only when lowerOnly.
bool isSha256Hex(std::string_view text, bool lowerOnly);

}  // namespace codepush
