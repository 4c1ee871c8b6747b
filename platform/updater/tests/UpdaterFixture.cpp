/*
 * Implements the updater fixture's helpers: script text for test bundles, builders that change one
 * field of a package spec, an environment-variable guard, and UpdaterTest's setup and teardown.
 * SetUp writes an Info.plist and a shipped main.jsbundle into the app folder and points
 * XDG_DATA_HOME at the data folder. TearDown drains queued main-queue work and resets test
 * configuration and the main bundle path. makePackage writes a bundle and a JSON manifest whose
 * hash defaults to the bundle's SHA-256, and installedBundle recomputes that hash to find where
 * the installed copy lives.
 */
#include "UpdaterFixture.h"

#include <Foundation/NSThread.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace updater_test {

// Evaluating globalThis.__which afterwards yields the given name, for example "update-1". Because
// the name goes inside single quotes without escaping, it must not contain a quote or a newline.
std::string bundleSource(const std::string& which) {
  return "globalThis.__fbBatchedBridge = { callFunctionReturnFlushedQueue: "
         "function (module, method, args) { return null; } };\n"
         "globalThis.__which = '" +
         which + "';\n";
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  // With the error_code overload, an absent or unreadable folder gives an empty set rather than
  // throwing.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Each builder starts from a default spec, so only the named field differs from a package that
// installs cleanly.
PackageSpec update(std::string label, std::string bundle) {
  PackageSpec spec;
  spec.label = std::move(label);
  spec.bundle = std::move(bundle);
  return spec;
}

PackageSpec withHash(std::string hash) {
  PackageSpec spec;
  spec.hash = std::move(hash);
  return spec;
}

PackageSpec withBundlePath(std::string bundlePath) {
  PackageSpec spec;
  spec.bundlePath = std::move(bundlePath);
  return spec;
}

PackageSpec withManifest(std::string manifest) {
  PackageSpec spec;
  spec.manifest = std::move(manifest);
  return spec;
}

ScopedEnv::ScopedEnv(const char* name) : name_(name) {
  // Only a variable that was set is remembered; an empty old_ makes the destructor unset it.
  if (const char* value = std::getenv(name)) old_ = value;
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_, old_->c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

void UpdaterTest::SetUp() {
  writeInfoPlist(kIdentifier);
  app_.write("main.jsbundle", bundleSource("shipped"));
  // dataHome_ saved the old value at construction, so its destructor restores the environment
  // after every test.
  dataHome_.set(data_.path().string());
}

void UpdaterTest::TearDown() {
  // Work that restartApp() queued must not reach the next test.
  NSRunLoop::drainMain();
  CodePush::setTestConfiguration(false);
  // An empty path drops the override that writeInfoPlist set.
  NSBundle::setMainBundlePathForTesting("");
}

void UpdaterTest::writeInfoPlist(const std::optional<std::string>& identifier,
                                 const std::string& version, const std::string& build) {
  std::string plist =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\">\n<dict>\n"
      "  <key>CFBundleExecutable</key><string>Quenmoor</string>\n";
  // Leaving the key out is how a test gets a main bundle with no identifier.
  if (identifier) plist += "  <key>CFBundleIdentifier</key><string>" + *identifier + "</string>\n";
  plist += "  <key>CFBundleShortVersionString</key><string>" + version + "</string>\n";
  plist += "  <key>CFBundleVersion</key><string>" + build + "</string>\n";
  plist += "</dict>\n</plist>\n";
  app_.write("Info.plist", plist);
  // A new main bundle object reads the new Info.plist.
  NSBundle::setMainBundlePathForTesting(app_.path().string());
}

fs::path UpdaterTest::installedBundle(const std::string& bundleText,
                                      const std::string& bundlePath) const {
  // The package folder is named by the hash of the bundle text. For example,
  // bundleSource("update-1") with the default path gives store/packages/<its hex
  // digest>/main.jsbundle, with any symlinks in the existing prefix resolved.
  return fs::weakly_canonical(store() / "packages" / sha256Hex(bundleText) / bundlePath);
}

fs::path UpdaterTest::makePackage(const std::string& name, const PackageSpec& spec) const {
  const fs::path folder = packages_.path() / name;
  fs::create_directories(folder);
  packages_.write(name + "/" + spec.bundlePath, spec.bundle);
  // A full manifest text wins outright. Otherwise label, hash and bundlePath are serialised, so
  // withHash("x") gives a manifest whose hash does not match its bundle.
  const std::string manifest =
      spec.manifest ? *spec.manifest
                    : nlohmann::json{{"label", spec.label},
                                     {"hash", spec.hash.value_or(sha256Hex(spec.bundle))},
                                     {"bundlePath", spec.bundlePath}}
                          .dump();
  packages_.write(name + "/manifest.json", manifest);
  return folder;
}

std::optional<std::string> UpdaterTest::readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses keep the first iterator from being read as a function declaration.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Checked in order: prefix, then exactly one trailing newline, then the expected text. For
// example, "[CodePush] a\nb\n" fails the second check with two newlines.
testing::AssertionResult isOneLogLine(const std::string& captured, const std::string& expected) {
  if (!captured.starts_with("[CodePush] ")) {
    return testing::AssertionFailure() << "no [CodePush] line: \"" << captured << "\"";
  }
  if (std::count(captured.begin(), captured.end(), '\n') != 1 || !captured.ends_with("\n")) {
    return testing::AssertionFailure() << "not exactly one line: \"" << captured << "\"";
  }
  if (captured.find(expected) == std::string::npos) {
    return testing::AssertionFailure()
           << "\"" << captured << "\" does not say \"" << expected << "\"";
  }
  return testing::AssertionSuccess();
}

}  // namespace updater_test
