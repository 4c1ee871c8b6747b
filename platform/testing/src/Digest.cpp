/*
 * Hashes data with OpenSSL's SHA-256 and writes each of the 32 bytes as two hex digits, high
 * nibble first, so byte 0x3a becomes "3a", 64 characters in all.
 */
#include <testing/Digest.h>

#include <openssl/evp.h>

namespace testing_support {

std::string sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

}  // namespace testing_support
