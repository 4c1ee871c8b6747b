/*
 * Reports exceptions that reach std::terminate, and defines NSException. Constructing any
 * NSException installs a terminate handler once per process. That handler rethrows the pending
 * exception to learn its kind, prints the name and reason, or the demangled type and what(), to
 * stderr, then flushes and aborts. raise throws a new NSException by value.
 */
#include <Foundation/NSException.h>

#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace {

// Demangles the type's name, falling back to the raw name when demangling fails, and to "unknown"
// when there is no type.
std::string typeName(const std::type_info* type) {
  if (type == nullptr) return "unknown";
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? demangled.get() : type->name();
}

[[noreturn]] void terminateWithUncaughtException() {
  if (std::exception_ptr current = std::current_exception()) {
    try {
      // Rethrowing the pending exception is the only way to match it against NSException and
      // std::exception.
      std::rethrow_exception(current);
    } catch (const NSException& e) {
      std::fprintf(stderr, "*** Terminating app due to uncaught exception '%s', reason: '%s'\n",
                   e.name().c_str(), e.reason().c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr,
                   "*** Terminating app due to uncaught exception of type '%s', reason: '%s'\n",
                   typeName(abi::__cxa_current_exception_type()).c_str(), e.what());
    } catch (...) {
      std::fprintf(stderr, "*** Terminating app due to uncaught exception of type '%s'\n",
                   typeName(abi::__cxa_current_exception_type()).c_str());
    }
  } else {
    std::fputs("*** Terminating app: std::terminate called without an exception\n", stderr);
  }
  std::fflush(stderr);
  std::abort();
}

}  // namespace

void NSInstallUncaughtExceptionHandler() noexcept {
  static std::once_flag once;
  // Only the first call sets the handler; later calls leave whatever handler is then installed.
  std::call_once(once, [] { std::set_terminate(&terminateWithUncaughtException); });
}

NSException::NSException(std::string_view name, std::string reason)
    : name_(name), reason_(std::move(reason)) {
  NSInstallUncaughtExceptionHandler();
}

void NSException::raise(std::string_view name, std::string reason) {
  throw NSException(name, std::move(reason));
}
