/*
 * Gives NSString a heap-backed form: make wraps the text in an NSOwnedString whose view points
 * into its own storage. Equality and hashing go by that text.
 */
#include <Foundation/NSString.h>

#include <functional>

namespace {

// The heap form: owns its text.
class NSOwnedString : public NSString {
 public:
  explicit NSOwnedString(std::string text)
      : NSString(std::string_view{}), storage_(std::move(text)) {
    setText(storage_);
  }

 protected:
  ~NSOwnedString() = default;

 private:
  std::string storage_;
};

}  // namespace

StrongRef<NSString> NSString::make(std::string text) {
  return makeRef<NSOwnedString>(std::move(text));
}

NSString* NSString::stringWithUTF8String(std::string_view text) {
  return make(std::string(text)).autorelease();
}

bool NSString::isEqual(const NSObject* other) const noexcept {
  return isEqualToString(dynamic_cast<const NSString*>(other));
}

std::size_t NSString::hash() const noexcept {
  return std::hash<std::string_view>{}(text_);
}

NS_DEFINE_ABSTRACT_CLASS(NSString, NSObject)
