#pragma once
#include <Foundation/Foundation.h>

#include <string_view>

// Errors of the host carry this domain.
inline constexpr std::string_view RCTErrorDomain = "RCTErrorDomain";
// The name of the exception that RCTFatal raises.
inline constexpr std::string_view RCTFatalExceptionName = "RCTFatalException";

// The host's fatal-error path: raises an NSException named "RCTFatalException"
// whose reason is the error's description.
[[noreturn]] void RCTFatal(NSError* error);
