#pragma once
#include <Foundation/NSDictionary.h>
#include <Foundation/NSObject.h>
#include <Foundation/NSRuntime.h>
#include <Foundation/NSString.h>

#include <cstdint>
#include <string>

// Key of the user-info entry that holds a human-readable description.
inline constexpr std::string_view NSLocalizedDescriptionKey = "NSLocalizedDescription";

// A recoverable error: a domain, a code and a dictionary of details.
class NSError : public NSObject {
 public:
  NSError(std::string domain, std::int64_t code, StrongRef<NSDictionary> userInfo);
  // An error whose user info holds only its description.
  static StrongRef<NSError> make(std::string domain, std::int64_t code, std::string description);

  const std::string& domain() const noexcept { return domain_; }
  std::int64_t code() const noexcept { return code_; }
  NSDictionary* userInfo() const noexcept { return userInfo_.get(); }
  // The description in user info, else one made from domain and code.
  std::string localizedDescription() const;
  std::string description() const override;

 protected:
  ~NSError() = default;

 private:
  std::string domain_;
  std::int64_t code_;
  StrongRef<NSDictionary> userInfo_;
};

NS_DECLARE_CLASS(NSError);
