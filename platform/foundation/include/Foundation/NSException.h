#pragma once
#include <exception>
#include <string>
#include <string_view>

// The platform's exception names.
inline constexpr std::string_view NSGenericException = "NSGenericException";
inline constexpr std::string_view NSInternalInconsistencyException =
    "NSInternalInconsistencyException";
inline constexpr std::string_view NSInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr std::string_view NSRangeException = "NSRangeException";

// A programming or fatal error, thrown as a C++ exception by value. One that
// nobody catches ends the process the way the phone does:
//   *** Terminating app due to uncaught exception 'NAME', reason: 'REASON'
class NSException : public std::exception {
 public:
  NSException(std::string_view name, std::string reason);

  [[noreturn]] static void raise(std::string_view name, std::string reason);

  const std::string& name() const noexcept { return name_; }
  const std::string& reason() const noexcept { return reason_; }
  const char* what() const noexcept override { return reason_.c_str(); }

 private:
  std::string name_;
  std::string reason_;
};

// Installs the handler that reports an uncaught exception on stderr and
// aborts. Idempotent; the runtime calls it when it first opens a release scope
// and when it first makes an exception.
void NSInstallUncaughtExceptionHandler() noexcept;
