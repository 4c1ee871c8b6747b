#pragma once
#include <Foundation/NSObject.h>
#include <Foundation/NSRuntime.h>
#include <Foundation/NSString.h>

#include <string>
#include <string_view>

// An absolute URL: a file URL made from a path, or a web address parsed from
// text. Two URLs are equal when they name the same resource: scheme and host
// compared without regard to case, and escaped characters compared by what
// they stand for; everything else as written.
class NSURL : public NSObject {
 public:
  // A file URL for path; a relative path is taken from the current directory.
  static StrongRef<NSURL> makeFileURL(std::string_view path);
  static NSURL* fileURLWithPath(std::string_view path);
  // Null when text is not an absolute URL (no scheme, or characters that a
  // URL cannot hold).
  static StrongRef<NSURL> makeWithString(std::string_view text);
  static NSURL* URLWithString(std::string_view text);

  const std::string& absoluteString() const noexcept { return absolute_; }
  // Lower case.
  const std::string& scheme() const noexcept { return scheme_; }
  const std::string& host() const noexcept { return host_; }
  // Unescaped.
  const std::string& path() const noexcept { return path_; }
  bool isFileURL() const noexcept { return scheme_ == "file"; }

  bool isEqual(const NSObject* other) const noexcept override;
  std::size_t hash() const noexcept override;
  std::string description() const override { return absolute_; }

 protected:
  NSURL() = default;
  ~NSURL() = default;

 private:
  static bool parse(std::string_view text, NSURL& out);

  std::string absolute_;
  std::string scheme_;
  std::string host_;
  std::string path_;
  std::string rest_;  // user info, port, query and fragment, as written
};

NS_DECLARE_CLASS(NSURL);
