#pragma once
#include <Foundation/NSDictionary.h>
#include <Foundation/NSObject.h>
#include <Foundation/NSRuntime.h>
#include <Foundation/NSString.h>
#include <Foundation/NSURL.h>

#include <mutex>
#include <string>
#include <string_view>

// A folder of code and resources laid out as an app bundle:
//   Quenmoor.app/Quenmoor, Quenmoor.app/Info.plist, Quenmoor.app/main.jsbundle, ...
class NSBundle : public NSObject {
 public:
  explicit NSBundle(std::string path);

  // The bundle of the running executable: the folder that holds it.
  static NSBundle* mainBundle();
  // Points mainBundle at another folder from now on (tests); empty restores
  // the executable's folder.
  static void setMainBundlePathForTesting(std::string path);

  const std::string& bundlePath() const noexcept { return path_; }
  // The file URL of name.extension in subdirectory (none when empty), or null
  // when there is no such file.
  NSURL* URLForResource(std::string_view name, std::string_view extension,
                        std::string_view subdirectory = {}) const;

  // Info.plist, read once when first asked, from any thread; empty when it is
  // absent or malformed.
  NSDictionary* infoDictionary() const;
  NSObject* objectForInfoDictionaryKey(std::string_view key) const;
  // CFBundleIdentifier, or empty.
  std::string bundleIdentifier() const;

 protected:
  ~NSBundle() = default;

 private:
  std::string path_;
  mutable std::once_flag infoRead_;
  mutable StrongRef<NSDictionary> info_;
};

// Reads a property list file (XML or binary) into Foundation objects.
// Raises NSInvalidArgumentException naming the file when it cannot be read.
StrongRef<NSObject> NSPropertyListReadFile(const std::string& path);

NS_DECLARE_CLASS(NSBundle);
