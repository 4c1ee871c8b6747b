#pragma once
#include <Foundation/NSObject.h>
#include <Foundation/NSRuntime.h>

#include <string>
#include <string_view>

// An immutable UTF-8 string.
class NSString : public NSObject {
 public:
  // A new string holding a copy of text.
  static StrongRef<NSString> make(std::string text);
  // The same, as a string the caller does not own.
  static NSString* stringWithUTF8String(std::string_view text);

  std::string_view view() const noexcept { return text_; }
  // NUL-terminated.
  const char* UTF8String() const noexcept { return text_.data(); }
  std::size_t length() const noexcept { return text_.size(); }
  bool isEqualToString(const NSString* other) const noexcept {
    return other != nullptr && other->text_ == text_;
  }

  bool isEqual(const NSObject* other) const noexcept override;
  std::size_t hash() const noexcept override;
  std::string description() const override { return std::string(text_); }

 protected:
  // text must be NUL-terminated and outlive the object.
  constexpr explicit NSString(std::string_view text) noexcept : text_(text) {}
  constexpr NSString(ImmortalTag tag, std::string_view text) noexcept
      : NSObject(tag), text_(text) {}
  ~NSString() = default;
  void setText(std::string_view text) noexcept { text_ = text; }

 private:
  std::string_view text_;
};

// A string constant laid out at compile time: it lives as long as the process,
// ignores retain and release, and needs no initialiser at load time.
//   constinit NSConstantString kName{"Quenmoor"};
class NSConstantString final : public NSString {
 public:
  template <std::size_t N>
  consteval NSConstantString(const char (&literal)[N]) noexcept
      : NSString(ImmortalTag{}, std::string_view(literal, N - 1)) {}

 private:
  void dealloc() const noexcept override {}
};

NS_DECLARE_CLASS(NSString);
