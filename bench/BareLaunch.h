#pragma once
// The floor a launch is measured against: JavaScriptCore's C API alone does
// what the launch needs from JavaScript, and nothing else.
#include <JavaScriptCore/JavaScript.h>

#include <string>

namespace bench {

// Reads the bundle file, evaluates it in a fresh context with sourceURL, and
// calls __fbBatchedBridge.callFunctionReturnFlushedQueue("AppRegistry",
// "runApplication", [moduleName, {"rootTag":1,"initialProps":{}}]). Returns the
// context, owned by the caller (JSGlobalContextRelease). Throws
// std::runtime_error when any step fails.
JSGlobalContextRef bareLaunch(const std::string& bundlePath, const std::string& sourceURL,
                              const std::string& moduleName);

}  // namespace bench
