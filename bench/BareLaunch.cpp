/*
 * Runs the bare JavaScriptCore launch: reads the bundle, evaluates it in a new context that has a
 * logging hook on its global object, then calls the batched bridge's runApplication entry. The
 * helpers read files, convert strings to UTF-8 and fetch properties, and each releases the
 * JSStringRefs it creates. Each failure after the context exists releases the context before
 * throwing, so only a successful launch hands one to the caller.
 */
#include "BareLaunch.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

// Reads the whole file in 64 KiB chunks; an empty file gives an empty string, and a read error
// just ends the loop with what was read so far.
std::string readFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot read " + path);
  std::string text;
  char buffer[64 * 1024];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  return text;
}

std::string toUTF8(JSStringRef string) {
  // Both the maximum size and the written count include the terminating NUL, so one byte is
  // dropped: for "hi", 3 bytes are written and 2 are kept.
  std::vector<char> buffer(JSStringGetMaximumUTF8CStringSize(string));
  const std::size_t written = JSStringGetUTF8CString(string, buffer.data(), buffer.size());
  return std::string(buffer.data(), written > 0 ? written - 1 : 0);
}

// The same log line the host writes, so that both sides pay for it.
JSValueRef nativeLoggingHook(JSContextRef context, JSObjectRef, JSObjectRef, size_t argumentCount,
                             const JSValueRef arguments[], JSValueRef*) {
  std::string line = "[info] ";
  if (argumentCount > 0) {
    // A message that cannot be converted leaves the line as just the prefix; the exception
    // out-parameter is not used.
    JSStringRef message = JSValueToStringCopy(context, arguments[0], nullptr);
    if (message != nullptr) {
      line += toUTF8(message);
      JSStringRelease(message);
    }
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return JSValueMakeUndefined(context);
}

JSValueRef getProperty(JSContextRef context, JSObjectRef object, const char* name) {
  JSStringRef key = JSStringCreateWithUTF8CString(name);
  JSValueRef value = JSObjectGetProperty(context, object, key, nullptr);
  JSStringRelease(key);
  return value;
}

}  // namespace

JSGlobalContextRef bareLaunch(const std::string& bundlePath, const std::string& sourceURL,
                              const std::string& moduleName) {
  const std::string source = readFile(bundlePath);
  // The bundle text is passed as a C string, so it ends at the first NUL byte.
  JSStringRef script = JSStringCreateWithUTF8CString(source.c_str());
  JSStringRef url = JSStringCreateWithUTF8CString(sourceURL.c_str());

  // A null class gives the context the default global object class.
  JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
  JSObjectRef global = JSContextGetGlobalObject(context);
  JSStringRef hookName = JSStringCreateWithUTF8CString("nativeLoggingHook");
  JSObjectSetProperty(context, global, hookName,
                      JSObjectMakeFunctionWithCallback(context, hookName, &nativeLoggingHook),
                      kJSPropertyAttributeNone, nullptr);
  JSStringRelease(hookName);

  // One exception slot serves both the evaluation and the call; it is still null at the call,
  // because a failed evaluation has already returned.
  JSValueRef exception = nullptr;
  JSEvaluateScript(context, script, nullptr, url, 1, &exception);
  JSStringRelease(script);
  JSStringRelease(url);
  if (exception != nullptr) {
    JSGlobalContextRelease(context);
    throw std::runtime_error("the bundle threw");
  }

  // Each lookup depends on the one before it: a missing bridge yields undefined, which converts to
  // a null object, so the method is never looked up and the check below throws.
  JSValueRef bridge = getProperty(context, global, "__fbBatchedBridge");
  JSObjectRef bridgeObject = JSValueToObject(context, bridge, nullptr);
  JSValueRef call = bridgeObject != nullptr
                        ? getProperty(context, bridgeObject, "callFunctionReturnFlushedQueue")
                        : nullptr;
  JSObjectRef callObject = call != nullptr ? JSValueToObject(context, call, nullptr) : nullptr;
  if (callObject == nullptr || !JSObjectIsFunction(context, callObject)) {
    JSGlobalContextRelease(context);
    throw std::runtime_error("the bundle set up no batched bridge");
  }

  // For "Quenmoor" this is ["Quenmoor",{"rootTag":1,"initialProps":{}}], parsed below into the
  // argument array.
  const std::string argsJSON = "[\"" + moduleName + "\",{\"rootTag\":1,\"initialProps\":{}}]";
  JSStringRef argsText = JSStringCreateWithUTF8CString(argsJSON.c_str());
  JSStringRef moduleText = JSStringCreateWithUTF8CString("AppRegistry");
  JSStringRef methodText = JSStringCreateWithUTF8CString("runApplication");
  // The three arguments are in the order the bridge call takes them: module, method and argument
  // array.
  const JSValueRef arguments[] = {
      JSValueMakeString(context, moduleText),
      JSValueMakeString(context, methodText),
      JSValueMakeFromJSONString(context, argsText),
  };
  JSStringRelease(argsText);
  JSStringRelease(moduleText);
  JSStringRelease(methodText);
  // The bridge object is passed as this; the flushed queue it returns is discarded.
  JSObjectCallAsFunction(context, callObject, bridgeObject, 3, arguments, &exception);
  if (exception != nullptr) {
    JSGlobalContextRelease(context);
    throw std::runtime_error("runApplication threw");
  }
  // On success the caller owns the context and must release it.
  return context;
}

}  // namespace bench
