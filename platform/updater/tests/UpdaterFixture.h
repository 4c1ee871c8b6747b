#pragma once
// A fresh app and data folder for every test: the main bundle (Info.plist and
// a shipped main.jsbundle) in one temporary folder, XDG_DATA_HOME in another,
// packages to install in a third.

#include <CodePush/CodePush.h>
#include <Foundation/Foundation.h>

#include <gtest/gtest.h>
#include <testing/Digest.h>
#include <testing/TempDir.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace updater_test {

inline constexpr const char* kIdentifier = "org.example.quenmoor";

// A bundle the host accepts, leaving a marker that says which one ran.
std::string bundleSource(const std::string& which);

// SHA-256 of text in lower-case hex, as a package's manifest names it.
using testing_support::sha256Hex;

// Sets or unsets an environment variable, restoring the old value on exit.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void set(const std::string& value) const { ::setenv(name_, value.c_str(), 1); }
  void unset() const { ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// What a package folder holds; the defaults make a good one.
struct PackageSpec {
  std::string label = "v1";
  std::string bundle = bundleSource("update-1");
  std::string bundlePath = "main.jsbundle";
  // Defaults to the SHA-256 of bundle.
  std::optional<std::string> hash;
  // Replaces the whole manifest text when set.
  std::optional<std::string> manifest;
};

PackageSpec update(std::string label, std::string bundle);
PackageSpec withHash(std::string hash);
PackageSpec withBundlePath(std::string bundlePath);
PackageSpec withManifest(std::string manifest);

class UpdaterTest : public testing::Test {
 public:
  // A package folder named name (under a folder of its own) built from spec.
  std::filesystem::path makePackage(const std::string& name, const PackageSpec& spec = {}) const;
  // The file's bytes, or nullopt when it is absent.
  static std::optional<std::string> readFile(const std::filesystem::path& file);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Rewrites the main bundle's Info.plist; a missing identifier is left out.
  void writeInfoPlist(const std::optional<std::string>& identifier,
                      const std::string& version = "1.2.0", const std::string& build = "7");

  std::filesystem::path shippedBundle() const { return app_.path() / "main.jsbundle"; }
  std::filesystem::path store() const { return data_.path() / kIdentifier / "CodePush"; }
  std::filesystem::path recordFile() const { return store() / "record.json"; }
  // Where an installed package's bundle lives, symlinks resolved.
  std::filesystem::path installedBundle(const std::string& bundleText,
                                        const std::string& bundlePath = "main.jsbundle") const;

  testing_support::TempDir app_;
  testing_support::TempDir data_;
  testing_support::TempDir packages_;
  ScopedEnv dataHome_{"XDG_DATA_HOME"};
  ScopedEnv home_{"HOME"};
  NSAutoreleaseScope scope_;
};

// The one "[CodePush] " line a call wrote, or nothing: checks the captured
// text and reports what was wrong.
// The names in a folder, hidden ones included; empty when it is absent.
std::set<std::string> namesIn(const std::filesystem::path& folder);

testing::AssertionResult isOneLogLine(const std::string& captured, const std::string& expected);

}  // namespace updater_test
