#pragma once
#include <string>
#include <string_view>

namespace testing_support {

// SHA-256 of data in lower-case hex, from OpenSSL: an oracle independent of
// the digest the updater itself uses.
std::string sha256Hex(std::string_view data);

}  // namespace testing_support
