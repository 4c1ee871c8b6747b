/*
 * Runs a JavaScript bundle in JavaScriptCore and relays native calls into it. Each set-up asks the
 * delegate for a location, reads that file, checks that it is UTF-8, evaluates it in a new global
 * context that has nativeLoggingHook installed, and then starts every registered root view. Calls
 * into JavaScript look up the bundle's __fbBatchedBridge again on every call and pass their
 * arguments as JSON text. Impl holds all private state, owns the context and takes part in keeping
 * the process-wide current-bridge pointer. Set-up, evaluation and calls run on the main thread;
 * reload only queues a set-up, which is dropped if the bridge has gone by then.
 */
#include <React/RCTAssert.h>
#include <React/RCTBridge.h>
#include <React/RCTRootView.h>

#include <Foundation/NSJSONSerialization.h>

#include <JavaScriptCore/JavaScript.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Codes of the errors this file reports in RCTErrorDomain.
enum RCTBridgeErrorCode : std::int64_t {
  kNoBundleURL = 1,
  kUnsupportedURL = 2,
  kUnreadableBundle = 3,
  kBundleNotUTF8 = 4,
  kJavaScriptError = 5,
  kNoBatchedBridge = 6,
  kNotLoaded = 7,
  kBadArguments = 8,
};

// Wraps the code and message in an NSError of RCTErrorDomain and passes it to RCTFatal, which
// raises, so no code after a call to fatal runs.
[[noreturn]] void fatal(std::int64_t code, std::string message) {
  RCTFatal(NSError::make(std::string(RCTErrorDomain), code, std::move(message)).get());
}

// Set to each new bridge by its constructor and cleared only by that same bridge's Impl
// destructor.
std::atomic<RCTBridge*> gCurrentBridge{nullptr};

// Text ------------------------------------------------------------------------

// Decodes UTF-8 into UTF-16. On malformed input returns false with the offset
// of the first byte that does not start a valid sequence. Checked at all
// because JavaScriptCore quietly turns malformed UTF-8 into an empty string;
// by hand because GLib's byte-at-a-time check adds about 0.5 ms to every
// launch of a 1 MB bundle. With out null it only checks, skipping ASCII a word
// at a time.
bool decodeUTF8(std::string_view in, std::vector<JSChar>* out, std::size_t& badOffset) {
  if (out != nullptr) {
    out->clear();
    out->reserve(in.size());
  }
  for (std::size_t i = 0; i < in.size();) {
    // The word skip runs only when checking, and only while 8 or more bytes remain; shorter tails
    // go through the byte loop.
    if (out == nullptr && in.size() - i >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, in.data() + i, sizeof word);
      // Eight bytes with every top bit clear are all ASCII, e.g. "var x=1;" passes in one step; a
      // word with any top bit set is checked byte by byte, starting at its first byte.
      if ((word & 0x8080808080808080u) == 0) {
        i += 8;
        continue;
      }
    }
    const auto lead = static_cast<unsigned char>(in[i]);
    if (lead < 0x80) {
      if (out != nullptr) out->push_back(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    // The lead byte gives the sequence length and its payload bits; smallest is the lowest code
    // point that needs that length. A continuation byte (10xxxxxx) or 0xF8 and above as the lead
    // falls to the else branch.
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
      badOffset = i;
      return false;
    }
    // A sequence cut off at the end of the input is rejected at its lead byte.
    if (in.size() - i < length) {
      badOffset = i;
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(in[i + k]);
      // Each following byte must be 10xxxxxx and adds 6 bits: E2 82 AC gives 0x2, then 0x82, then
      // 0x20AC. badOffset always names the lead byte, not the byte that failed.
      if ((next & 0xC0) != 0x80) {
        badOffset = i;
        return false;
      }
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not characters.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      badOffset = i;
      return false;
    }
    if (out == nullptr) {
      // Checking only.
    } else if (code >= 0x10000) {
      // Code points above 0xFFFF become a surrogate pair: 0x1F600 minus 0x10000 is 0xF600, which
      // gives 0xD83D and 0xDE00.
      code -= 0x10000;
      out->push_back(static_cast<JSChar>(0xD800 + (code >> 10)));
      out->push_back(static_cast<JSChar>(0xDC00 + (code & 0x3FF)));
    } else {
      out->push_back(static_cast<JSChar>(code));
    }
    i += length;
  }
  return true;
}

// JavaScript strings may hold lone surrogates; they become U+FFFD.
std::string encodeUTF8(const JSChar* chars, std::size_t count) {
  std::string out;
  // One byte per character is exact for ASCII; the string grows for anything else.
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    char32_t code = chars[i];
    if (code >= 0xD800 && code <= 0xDFFF) {
      // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 +
      // (0x3D << 10) + 0x200 = 0x1F600. Any other surrogate, such as a low one on its own or a
      // high one at the end, becomes 0xFFFD.
      if (code <= 0xDBFF && i + 1 < count && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
        ++i;
      } else {
        code = 0xFFFD;
      }
    }
    // One to four bytes are written, chosen by the code point's range.
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// Owns one JSStringRef.
class JSText {
 public:
  // Takes over a string from a Create or Copy call; null is allowed, and the destructor then
  // releases nothing.
  explicit JSText(JSStringRef string) noexcept : string_(string) {}
  // ASCII names known at compile time.
  explicit JSText(const char* ascii) : string_(JSStringCreateWithUTF8CString(ascii)) {}
  ~JSText() {
    if (string_ != nullptr) JSStringRelease(string_);
  }
  // Copying is deleted so that each string is released once; the factories return prvalues, which
  // need no copy.
  JSText(const JSText&) = delete;
  JSText& operator=(const JSText&) = delete;

  // Null when text is not UTF-8; badOffset then says where.
  static JSText fromUTF8(std::string_view text, std::size_t& badOffset) {
    std::vector<JSChar> chars;
    // A failed decode gives a null JSText, which callers test with get().
    if (!decodeUTF8(text, &chars, badOffset)) return JSText(JSStringRef{nullptr});
    return JSText(JSStringCreateWithCharacters(chars.data(), chars.size()));
  }
  // The same for bundles: once checked, JavaScriptCore converts the text
  // itself, keeping ASCII in one byte a character, which parses faster and
  // needs no second copy. A NUL inside would cut its C string short.
  static JSText fromUTF8(const std::string& text, std::size_t& badOffset) {
    // A NUL byte is valid ASCII, so such text goes through the full UTF-16 decode and keeps its
    // length.
    if (text.find('\0') != std::string::npos) return fromUTF8(std::string_view(text), badOffset);
    if (!decodeUTF8(text, nullptr, badOffset)) return JSText(JSStringRef{nullptr});
    return JSText(JSStringCreateWithUTF8CString(text.c_str()));
  }

  JSStringRef get() const noexcept { return string_; }
  // Converts back to UTF-8; a null string gives an empty std::string.
  std::string str() const {
    return string_ == nullptr
               ? std::string()
               : encodeUTF8(JSStringGetCharactersPtr(string_), JSStringGetLength(string_));
  }

 private:
  JSStringRef string_;
};

// value as a string, or fallback when converting it throws.
std::string toString(JSContextRef context, JSValueRef value, const char* fallback) {
  JSValueRef exception = nullptr;
  // The copied string is owned by text; a conversion that throws, e.g. from an object whose
  // toString throws, gives the fallback.
  JSText text(JSValueToStringCopy(context, value, &exception));
  if (exception != nullptr || text.get() == nullptr) return fallback;
  return text.str();
}

// The property of value named name, or null when value is no object, the
// property is absent or reading it throws.
JSValueRef property(JSContextRef context, JSValueRef value, const char* name) {
  // Because null and non-objects give null, lookups can be chained: property(property(global, a),
  // b) is null when a is missing.
  if (value == nullptr || !JSValueIsObject(context, value)) return nullptr;
  JSValueRef exception = nullptr;
  JSObjectRef object = JSValueToObject(context, value, &exception);
  if (exception != nullptr || object == nullptr) return nullptr;
  JSText key(name);
  JSValueRef result = JSObjectGetProperty(context, object, key.get(), &exception);
  // A property that is present but set to undefined counts as absent.
  if (exception != nullptr || result == nullptr || JSValueIsUndefined(context, result)) {
    return nullptr;
  }
  return result;
}

// "file:///app.jsbundle:3: Error: boom". JavaScriptCore puts the location on
// error objects as "sourceURL" and "line"; a thrown non-error has none, so the
// file being run stands in for it.
std::string describeException(JSContextRef context, JSValueRef exception,
                              const std::string& fallbackURL) {
  JSValueRef source = property(context, exception, "sourceURL");
  std::string text = source != nullptr ? toString(context, source, "?") : fallbackURL;
  if (JSValueRef line = property(context, exception, "line");
      line != nullptr && JSValueIsNumber(context, line)) {
    const double number = JSValueToNumber(context, line, nullptr);
    // The line is added only when it is a finite number, cut to an integer: 3 gives ":3".
    if (std::isfinite(number)) text += ":" + std::to_string(static_cast<long long>(number));
  }
  return text + ": " + toString(context, exception, "an exception that cannot be shown");
}

// Log lines from the bundle ---------------------------------------------------

const char* levelName(double level) {
  // NaN is handled before the cast to int; other values are truncated, so 2.7 gives "warn", and
  // negative or larger values give "log".
  if (std::isnan(level)) return "log";
  switch (static_cast<int>(level)) {
    case 0:
      return "trace";
    case 1:
      return "info";
    case 2:
      return "warn";
    case 3:
      return "error";
    default:
      return "log";
  }
}

// nativeLoggingHook(message, level): one line on stderr per call, so a
// multi-line message cannot pass itself off as several entries.
JSValueRef nativeLoggingHook(JSContextRef context, JSObjectRef, JSObjectRef, size_t argumentCount,
                             const JSValueRef arguments[], JSValueRef*) {
  std::string message =
      argumentCount > 0 ? toString(context, arguments[0], "(a message that cannot be shown)") : "";
  // With no level, or a level that is not a number, the line is logged as "info".
  double level = 1;
  if (argumentCount > 1 && JSValueIsNumber(context, arguments[1])) {
    level = JSValueToNumber(context, arguments[1], nullptr);
  }
  std::string line = std::string("[") + levelName(level) + "] ";
  // Line breaks become the two characters backslash-n or backslash-r, so each call makes exactly
  // one line.
  for (char c : message) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  line += '\n';
  // The line is flushed on each call so that it appears in order with other stderr output.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return JSValueMakeUndefined(context);
}

// Files -------------------------------------------------------------------------

std::string readBundle(const NSURL* url) {
  // The path is used for reading and the absolute string for messages.
  const std::string& path = url->path();
  const std::string& where = url->absoluteString();
  std::error_code error;
  // Checked first so that a directory gets its own message; the error_code form does not throw,
  // and a failed check counts as not a directory.
  if (std::filesystem::is_directory(path, error)) {
    fatal(kUnreadableBundle, "cannot read the bundle at " + where + ": it is a directory");
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    fatal(kUnreadableBundle, "cannot read the bundle at " + where + ": " + std::strerror(errno));
  }
  std::string text;
  char buffer[64 * 1024];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  // ferror tells a read error from end of file; errno is saved before fclose, which may change it.
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  // The file is closed before fatal raises, because fatal never returns.
  std::fclose(file);
  if (failed) {
    fatal(kUnreadableBundle,
          "cannot read the bundle at " + where + ": " + std::strerror(readError));
  }
  return text;
}

void requireMainThread(const char* what) {
  if (!NSIsMainThread()) {
    NSException::raise(NSInternalInconsistencyException,
                       std::string("RCTBridge::") + what + " must be called on the main thread");
  }
}

}  // namespace

struct RCTBridge::Impl {
  explicit Impl(RCTBridge* bridge) : owner(bridge) {}
  ~Impl() {
    releaseContext();
    // Clears the current bridge only if it still points at this owner, so destroying an older
    // bridge leaves a newer one current.
    RCTBridge* expected = owner;
    gCurrentBridge.compare_exchange_strong(expected, nullptr);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void releaseContext() noexcept {
    // loaded is cleared before the context goes, so isLoaded is false whenever there is no
    // context.
    loaded = false;
    if (context != nullptr) JSGlobalContextRelease(std::exchange(context, nullptr));
  }

  void setUp();
  void load();
  void runRootViews();
  JSObjectRef batchedBridge(JSValueRef* callFunction);

  RCTBridge* const owner;
  RCTBridgeDelegate* delegate = nullptr;
  StrongRef<NSDictionary> launchOptions;
  StrongRef<NSURL> bundleURL;
  // Where the bundle in the context came from; bundleURL may move on.
  StrongRef<NSURL> loadedURL;
  // The delegate's answer at the latest set-up, kept until the next one.
  StrongRef<NSURL> lastAnswer;
  JSGlobalContextRef context = nullptr;
  bool loaded = false;
  // Raw pointers: root views add and remove themselves.
  std::vector<RCTRootView*> rootViews;
  // Tags go up by 10 from 1.
  std::int64_t nextRootTag = 1;
  // Lets queued reloads see that the bridge has gone.
  std::shared_ptr<int> lifetime = std::make_shared<int>(0);
};

void RCTBridge::Impl::setUp() {
  NSAutoreleaseScope scope;
  // A null delegate counts as answering no location.
  NSURL* answer = delegate != nullptr ? delegate->sourceURLForBridge(owner) : nullptr;
  // lastAnswer takes the new answer even when it is null; previous keeps the old one for the
  // comparison.
  StrongRef<NSURL> previous = std::exchange(lastAnswer, StrongRef<NSURL>(answer));
  // An answer equal to the last one says nothing new: a location set from
  // outside since then (the updater's) stands.
  if (answer != nullptr && !(previous && answer->isEqual(previous.get()))) {
    bundleURL = StrongRef<NSURL>(answer);
  }
  // The old context goes before the load, so a failed load leaves no context and loaded false, and
  // no root view is started.
  releaseContext();
  load();
  runRootViews();
}

void RCTBridge::Impl::load() {
  if (!bundleURL) {
    fatal(kNoBundleURL,
          "no bundle URL: the bridge's delegate answered no bundle location and none was set");
  }
  // loadedURL is set before the checks, so later call errors name the location that was tried.
  loadedURL = bundleURL;
  const StrongRef<NSURL> url = bundleURL;
  const std::string& where = url->absoluteString();
  if (!url->isFileURL()) {
    fatal(kUnsupportedURL, "cannot load " + where + ": only file bundles are supported here");
  }
  const std::string source = readBundle(url.get());
  std::size_t badOffset = 0;
  // source is a std::string, so the overload that checks first and lets JavaScriptCore convert is
  // used.
  JSText script = JSText::fromUTF8(source, badOffset);
  if (script.get() == nullptr) {
    fatal(kBundleNotUTF8,
          "cannot run the bundle at " + where + ": not UTF-8 at byte " + std::to_string(badOffset));
  }

  context = JSGlobalContextCreate(nullptr);
  JSObjectRef global = JSContextGetGlobalObject(context);
  JSText hookName("nativeLoggingHook");
  // The hook is installed before evaluation so that code at the bundle's top level can log.
  JSObjectSetProperty(context, global, hookName.get(),
                      JSObjectMakeFunctionWithCallback(context, hookName.get(), &nativeLoggingHook),
                      kJSPropertyAttributeNone, nullptr);

  std::size_t unused = 0;
  // where comes from an NSURL, so the UTF-8 result is not checked; a null source URL would still
  // be accepted by JSEvaluateScript.
  JSText sourceURL = JSText::fromUTF8(where, unused);
  JSValueRef exception = nullptr;
  JSEvaluateScript(context, script.get(), nullptr, sourceURL.get(), 1, &exception);
  if (exception != nullptr) {
    fatal(kJavaScriptError,
          "error in the bundle at " + describeException(context, exception, where));
  }
  JSValueRef callFunction = nullptr;
  // The bundle must leave __fbBatchedBridge in place, with a callable
  // callFunctionReturnFlushedQueue, after its top level has run.
  if (batchedBridge(&callFunction) == nullptr) {
    fatal(kNoBatchedBridge, "the bundle at " + where +
                                " set up no batched bridge: it must define the global "
                                "__fbBatchedBridge with a function callFunctionReturnFlushedQueue");
  }
  // loaded becomes true only after every check has passed.
  loaded = true;
}

void RCTBridge::Impl::runRootViews() {
  // Held for the run: starting one application may drop another view.
  std::vector<StrongRef<RCTRootView>> views;
  views.reserve(rootViews.size());
  // Walking a copy also keeps the loop steady if a view adds or removes itself while its
  // application starts.
  for (RCTRootView* view : rootViews) views.emplace_back(view);
  for (const auto& view : views) view->runApplication();
}

// __fbBatchedBridge when it has a callFunctionReturnFlushedQueue function,
// else null.
JSObjectRef RCTBridge::Impl::batchedBridge(JSValueRef* callFunction) {
  // A missing global gives null, and the chained lookup of the function then gives null too.
  JSValueRef object = property(context, JSContextGetGlobalObject(context), "__fbBatchedBridge");
  JSValueRef function = property(context, object, "callFunctionReturnFlushedQueue");
  // The value must be an object that can be called; a plain property of another type is rejected.
  if (function == nullptr || !JSValueIsObject(context, function) ||
      !JSObjectIsFunction(context, JSValueToObject(context, function, nullptr))) {
    return nullptr;
  }
  *callFunction = function;
  // The bridge object is returned to serve as this for the call.
  return JSValueToObject(context, object, nullptr);
}

RCTBridge::RCTBridge(RCTBridgeDelegate* delegate, NSDictionary* launchOptions)
    : impl_(std::make_unique<Impl>(this)) {
  impl_->delegate = delegate;
  impl_->launchOptions = StrongRef<NSDictionary>(launchOptions);
  // Stored before the first set-up, so currentBridge returns this bridge while its bundle loads.
  gCurrentBridge.store(this);
  // The bundle-location question is asked on the main thread, whoever makes
  // the bridge.
  dispatch_sync_main([this] { impl_->setUp(); });
}

RCTBridge::~RCTBridge() = default;

RCTBridgeDelegate* RCTBridge::delegate() const noexcept {
  return impl_->delegate;
}
NSDictionary* RCTBridge::launchOptions() const noexcept {
  return impl_->launchOptions.get();
}
NSURL* RCTBridge::bundleURL() const noexcept {
  return impl_->bundleURL.get();
}
void RCTBridge::setBundleURL(NSURL* url) {
  impl_->bundleURL = StrongRef<NSURL>(url);
}
bool RCTBridge::isLoaded() const noexcept {
  return impl_->loaded;
}
RCTBridge* RCTBridge::currentBridge() noexcept {
  return gCurrentBridge.load();
}

void RCTBridge::reload() {
  // Only a weak reference is captured, so a queued reload does not keep the bridge alive.
  std::weak_ptr<int> alive = impl_->lifetime;
  dispatch_async_main([this, alive] {
    if (alive.expired()) return;  // the bridge went away before its turn
    // The strong reference keeps the bridge alive for the whole set-up, even if its other
    // references are dropped during it.
    StrongRef<RCTBridge> self(this);
    self->impl_->setUp();
  });
}

std::string RCTBridge::evaluateScript(std::string_view source, std::string_view sourceURL) {
  requireMainThread("evaluateScript");
  JSContextRef context = impl_->context;
  // There is no context before the first set-up ends or after a failed load.
  if (context == nullptr) {
    NSException::raise(NSInternalInconsistencyException,
                       "RCTBridge::evaluateScript: the bridge has no JavaScript context");
  }
  std::size_t badOffset = 0;
  JSText script = JSText::fromUTF8(source, badOffset);
  if (script.get() == nullptr) {
    NSException::raise(NSInvalidArgumentException,
                       "RCTBridge::evaluateScript: not UTF-8 at byte " + std::to_string(badOffset));
  }
  // badOffset is reused here, and only the null result is reported.
  JSText url = JSText::fromUTF8(sourceURL, badOffset);
  if (url.get() == nullptr) {
    NSException::raise(NSInvalidArgumentException,
                       "RCTBridge::evaluateScript: the source URL is not UTF-8");
  }
  JSValueRef exception = nullptr;
  JSValueRef result = JSEvaluateScript(context, script.get(), nullptr,
                                       sourceURL.empty() ? nullptr : url.get(), 1, &exception);
  if (exception == nullptr) {
    // "1+1" gives "2", and "({a:1})" gives {"a":1}. An undefined result makes the JSON call return
    // null, which gives "undefined"; a value that throws while serializing falls through to the
    // error below.
    JSText json(JSValueCreateJSONString(context, result, 0, &exception));
    if (exception == nullptr) return json.get() == nullptr ? "undefined" : json.str();
  }
  NSException::raise(
      NSGenericException,
      "JavaScript error: " +
          describeException(context, exception,
                            sourceURL.empty() ? std::string("(script)") : std::string(sourceURL)));
}

void RCTBridge::registerRootView(RCTRootView* rootView) {
  if (rootView == nullptr) {
    NSException::raise(NSInvalidArgumentException, "RCTBridge::registerRootView: no root view");
  }
  // Duplicates are not checked: a view added twice runs twice per load, and unregisterRootView
  // removes every copy.
  impl_->rootViews.push_back(rootView);
}

void RCTBridge::unregisterRootView(RCTRootView* rootView) noexcept {
  std::erase(impl_->rootViews, rootView);
}

std::int64_t RCTBridge::allocateRootTag() noexcept {
  const std::int64_t tag = impl_->nextRootTag;
  // First call gives 1, then 11, then 21.
  impl_->nextRootTag += 10;
  return tag;
}

void RCTBridge::enqueueJSCall(std::string_view module, std::string_view method, NSArray* args) {
  std::string argsJSON;
  try {
    // A null array sends "[]"; an exception from serialization, such as for a value that is not a
    // property-list type, goes through fatal with its reason.
    argsJSON = args != nullptr ? NSJSONSerialization::stringWithJSONObject(args) : "[]";
  } catch (const NSException& e) {
    fatal(kBadArguments,
          "cannot call " + std::string(module) + "." + std::string(method) + ": " + e.reason());
  }
  enqueueJSCallWithJSONArguments(module, method, argsJSON);
}

void RCTBridge::enqueueJSCallWithJSONArguments(std::string_view module, std::string_view method,
                                               std::string_view argsJSON) {
  requireMainThread("enqueueJSCall");
  const std::string call = std::string(module) + "." + std::string(method);
  // Both fields are checked, so a call before the first load or after a failed reload is reported,
  // not run.
  if (!impl_->loaded || impl_->context == nullptr) {
    fatal(kNotLoaded, "cannot call " + call + ": no bundle is loaded");
  }
  JSContextRef context = impl_->context;
  JSValueRef callFunction = nullptr;
  // Looked up on each call, because JavaScript may have replaced or deleted the global since the
  // load.
  JSObjectRef bridge = impl_->batchedBridge(&callFunction);
  const std::string& where = impl_->loadedURL->absoluteString();
  if (bridge == nullptr) {
    fatal(kNoBatchedBridge, "cannot call " + call + ": the bundle at " + where +
                                " no longer has __fbBatchedBridge.callFunctionReturnFlushedQueue");
  }
  std::size_t badOffset = 0;
  JSText moduleText = JSText::fromUTF8(module, badOffset);
  JSText methodText = JSText::fromUTF8(method, badOffset);
  JSText argsText = JSText::fromUTF8(argsJSON, badOffset);
  if (moduleText.get() == nullptr || methodText.get() == nullptr || argsText.get() == nullptr) {
    fatal(kBadArguments, "cannot call " + call + ": the call is not UTF-8");
  }
  // JavaScriptCore parses the JSON: text that does not parse gives null, and text that is not an
  // array, such as "{}", is rejected, while "[1,\"a\"]" passes.
  JSValueRef args = JSValueMakeFromJSONString(context, argsText.get());
  if (args == nullptr || !JSValueIsArray(context, args)) {
    fatal(kBadArguments,
          "cannot call " + call + ": the arguments are not a JSON array: " + std::string(argsJSON));
  }
  const JSValueRef arguments[] = {
      JSValueMakeString(context, moduleText.get()),
      JSValueMakeString(context, methodText.get()),
      args,
  };
  JSValueRef exception = nullptr;
  // The function is called with the batched bridge as this and module, method and the parsed array
  // as its three arguments; its return value is not used.
  JSObjectCallAsFunction(context, JSValueToObject(context, callFunction, nullptr), bridge, 3,
                         arguments, &exception);
  if (exception != nullptr) {
    fatal(kJavaScriptError, call + " failed at " + describeException(context, exception, where));
  }
}

NS_DEFINE_ABSTRACT_CLASS(RCTBridge, NSObject)
