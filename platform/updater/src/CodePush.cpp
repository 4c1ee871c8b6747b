#include <CodePush/CodePush.h>

#include <React/RCTAssert.h>
#include <React/RCTBridge.h>

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "Files.h"
#include "Record.h"

namespace fs = std::filesystem;
using codepush::FormatError;
using codepush::Record;
using codepush::UpdateEntry;

namespace {

constexpr std::size_t kRecordLimit = 64 * 1024;
constexpr std::size_t kManifestLimit = 64 * 1024;
constexpr const char* kRecordName = "record.json";
constexpr const char* kManifestName = "manifest.json";
constexpr const char* kPackagesName = "packages";
constexpr const char* kTemporaryPrefix = ".tmp-";
constexpr const char* kErrorDomain = "CodePushErrorDomain";
constexpr const char* kUsingShipped = "using the shipped bundle";

constinit std::atomic<bool> testConfiguration{false};
// Install and rollback read, change and write the record: one at a time.
constinit std::mutex recordMutex;

// One line on stderr; control characters from a record never split it.
void logLine(std::string message) {
  for (char& c : message) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  std::fprintf(stderr, "[CodePush] %s\n", message.c_str());
}

[[noreturn]] void refuse(const std::string& package, const std::string& why) {
  NSException::raise(NSInvalidArgumentException,
                     "cannot install the package " + package + ": " + why);
}

struct Build {
  std::string version;
  std::string number;

  bool matches(const UpdateEntry& entry) const {
    return entry.appVersion == version && entry.buildNumber == number;
  }
};

std::string infoString(const char* key) {
  NSObject* value = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
  if (auto* text = dynamic_cast<NSString*>(value)) return std::string(text->view());
  return value != nullptr ? value->description() : std::string();
}

Build thisBuild() {
  return {infoString("CFBundleShortVersionString"), infoString("CFBundleVersion")};
}

// The store folder, or an empty path with why set.
fs::path locateStore(std::string& why) {
  const std::string identifier = NSBundle::mainBundle()->bundleIdentifier();
  if (identifier.empty()) {
    why = "the main bundle's Info.plist names no CFBundleIdentifier";
    return {};
  }
  if (identifier == "." || identifier == ".." || identifier.find('/') != std::string::npos) {
    why = "the bundle identifier '" + identifier + "' cannot name a folder";
    return {};
  }
  // Relative values are ignored, as the XDG base directory rules ask.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  fs::path data;
  if (dataHome != nullptr && fs::path(dataHome).is_absolute()) {
    data = dataHome;
  } else if (home != nullptr && fs::path(home).is_absolute()) {
    data = fs::path(home) / ".local" / "share";
  } else {
    why = "neither XDG_DATA_HOME nor HOME names an absolute folder";
    return {};
  }
  return data / identifier / "CodePush";
}

// Nullopt when there is no record file. Raises FormatError or NSException
// when there is one that cannot be used.
std::optional<Record> readRecord(const fs::path& store) {
  const auto text = codepush::readSmallFile(store / kRecordName, kRecordLimit);
  if (!text) return std::nullopt;
  return codepush::parseRecord(*text);
}

// As readRecord, but a record that cannot be used counts as none, said on
// stderr with what happens instead. present tells whether a file was there.
std::optional<Record> readRecordOrNone(const fs::path& store, const char* instead,
                                       bool* present = nullptr) {
  if (present != nullptr) *present = true;
  try {
    auto record = readRecord(store);
    if (present != nullptr) *present = record.has_value();
    return record;
  } catch (const FormatError& error) {
    logLine("the update record " + (store / kRecordName).string() +
            " is unusable: " + error.what() + "; " + instead);
  } catch (const NSException& error) {
    logLine("the update record is unusable: " + error.reason() + "; " + instead);
  }
  return std::nullopt;
}

// The bundle of the current update when it can run on this build; otherwise
// nullopt, with one line on stderr when something recorded was passed over.
std::optional<fs::path> installedBundle() {
  std::string why;
  const fs::path store = locateStore(why);
  if (store.empty()) {
    logLine("no update store: " + why + "; " + kUsingShipped);
    return std::nullopt;
  }
  const auto record = readRecordOrNone(store, kUsingShipped);
  if (!record || !record->current) return std::nullopt;

  const UpdateEntry& update = *record->current;
  const Build build = thisBuild();
  if (!build.matches(update)) {
    logLine("update '" + update.label + "' was installed for version " + update.appVersion +
            " (build " + update.buildNumber + "), this app is version " + build.version +
            " (build " + build.number + "); " + kUsingShipped);
    return std::nullopt;
  }
  const auto folder = codepush::resolveInside(store / kPackagesName, update.hash);
  if (!folder) {
    logLine("the package folder of update '" + update.label + "' leads outside the store; " +
            kUsingShipped);
    return std::nullopt;
  }
  const auto bundle = codepush::resolveInside(*folder, update.bundlePath);
  if (!bundle) {
    logLine("the bundle path '" + update.bundlePath + "' of update '" + update.label +
            "' leads outside its package folder; " + kUsingShipped);
    return std::nullopt;
  }
  std::error_code error;
  if (!fs::is_regular_file(*bundle, error)) {
    logLine("the bundle of update '" + update.label + "' is missing: " + bundle->string() + "; " +
            kUsingShipped);
    return std::nullopt;
  }
  return bundle;
}

// Removes installed packages the record no longer names, and leftovers of
// installs and record writes that were cut short. Called with the record lock
// held, so no record write of ours is under way. Failing here only costs disk
// space.
void pruneStore(const fs::path& store, const Record& record) {
  std::error_code error;
  const std::string recordTemporary = std::string(".") + kRecordName + ".tmp-";
  for (const fs::directory_entry& entry : fs::directory_iterator(store, error)) {
    if (entry.path().filename().string().starts_with(recordTemporary)) {
      fs::remove(entry.path(), error);
    }
  }
  fs::directory_iterator it(store / kPackagesName, error);
  if (error) return;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    const bool named = (record.current && record.current->hash == name) ||
                       (record.previous && record.previous->hash == name);
    if (!named) fs::remove_all(entry.path(), error);
  }
}

[[noreturn]] void cannotPlace(const fs::path& target, int error) {
  NSException::raise(NSGenericException,
                     "cannot move the package to " + target.string() + ": " + std::strerror(error));
}

// Puts the finished copy in place of any folder already named target. The
// record may name target, so target must always hold a whole package: one
// already there is swapped with the copy in one step, never moved aside.
void moveIntoPlace(const fs::path& copy, const fs::path& target, const std::string& bundlePath,
                   const std::string& hash) {
  const fs::path packages = target.parent_path();
  std::error_code error;
  const fs::file_status status = fs::symlink_status(target, error);
  // Anything but a folder there is no package the record can use.
  if (fs::exists(status) && !fs::is_directory(status)) fs::remove(target, error);
  // rename() does not replace a folder that has entries.
  if (::rename(copy.c_str(), target.c_str()) != 0) {
    if (errno != EEXIST && errno != ENOTEMPTY) cannotPlace(target, errno);
    if (::renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
      if (errno != EINVAL) cannotPlace(target, errno);
      // A file system that cannot swap folders: keep the package there when
      // its bundle is whole, rather than leave a moment with none.
      const bool whole = fs::is_regular_file(target / bundlePath, error) &&
                         codepush::sha256OfFile(target / bundlePath) == hash;
      if (!whole) {
        const fs::path aside = codepush::makeTemporaryFolder(packages, kTemporaryPrefix);
        if (::rename(target.c_str(), aside.c_str()) != 0) cannotPlace(target, errno);
        if (::rename(copy.c_str(), target.c_str()) != 0) {
          const int failure = errno;
          ::rename(aside.c_str(), target.c_str());
          cannotPlace(target, failure);
        }
        fs::remove_all(aside, error);
      }
    }
  }
  codepush::syncFolder(packages);
  // copy now holds the replaced package, if any; pruning clears it if this is cut short.
  fs::remove_all(copy, error);
}

}  // namespace

NSURL* CodePush::bundleURL() {
  if (const auto bundle = installedBundle()) return NSURL::fileURLWithPath(bundle->string());
  NSBundle* main = NSBundle::mainBundle();
  if (NSURL* shipped = main->URLForResource("main", "jsbundle")) return shipped;
  RCTFatal(NSError::make(kErrorDomain, 1,
                         "No bundle to run: main.jsbundle is missing from the main bundle " +
                             main->bundlePath() + " and no update is installed")
               .get());
}

void CodePush::install(const std::string& packageFolder) {
  const fs::path source(packageFolder);
  std::error_code error;
  if (packageFolder.empty()) refuse(packageFolder, "no folder was given");
  if (!fs::is_directory(source, error)) refuse(packageFolder, "it is not a folder");

  std::optional<std::string> text;
  try {
    text = codepush::readSmallFile(source / kManifestName, kManifestLimit);
  } catch (const NSException& unreadable) {
    refuse(packageFolder, std::string(kManifestName) + " is unreadable: " + unreadable.reason());
  }
  if (!text) refuse(packageFolder, std::string("it has no ") + kManifestName);
  codepush::Manifest manifest;
  try {
    manifest = codepush::parseManifest(*text);
  } catch (const FormatError& malformed) {
    refuse(packageFolder, std::string(kManifestName) + " is malformed: " + malformed.what());
  }
  const auto bundle = codepush::resolveInside(source, manifest.bundlePath);
  if (!bundle) {
    refuse(packageFolder,
           "its bundle path '" + manifest.bundlePath + "' leads outside the package");
  }
  if (!fs::is_regular_file(*bundle, error)) {
    refuse(packageFolder, "its bundle '" + manifest.bundlePath + "' is " +
                              (fs::exists(*bundle, error) ? "not a regular file" : "missing"));
  }
  // Checked before anything is written.
  const std::string hash = codepush::sha256OfFile(*bundle);
  if (hash != manifest.hash) {
    refuse(packageFolder, "the SHA-256 of '" + manifest.bundlePath + "' is " + hash +
                              ", its manifest expects " + manifest.hash);
  }

  const Build build = thisBuild();
  if (build.version.empty() || build.number.empty()) {
    NSException::raise(NSInternalInconsistencyException,
                       "cannot install the package " + packageFolder +
                           ": the main bundle's Info.plist names no CFBundleShortVersionString "
                           "or CFBundleVersion, so the update could not be tied to this build");
  }
  std::string why;
  const fs::path store = locateStore(why);
  if (store.empty()) {
    NSException::raise(NSInternalInconsistencyException,
                       "cannot install the package " + packageFolder + ": no update store: " + why);
  }

  // Copying a folder that holds the store would copy the copy.
  const fs::path storeFromSource =
      fs::weakly_canonical(store, error).lexically_relative(fs::weakly_canonical(source, error));
  if (!storeFromSource.empty() && *storeFromSource.begin() != "..") {
    refuse(packageFolder, "it holds the update store " + store.string());
  }

  const std::lock_guard lock(recordMutex);
  const fs::path packages = store / kPackagesName;
  fs::create_directories(packages, error);
  if (error) {
    NSException::raise(NSGenericException,
                       "cannot create " + packages.string() + ": " + error.message());
  }
  // Recorded as it lies in the copy: normalised, relative to the package.
  const std::string bundlePath =
      bundle->lexically_relative(fs::weakly_canonical(source, error)).string();
  const fs::path copy = codepush::makeTemporaryFolder(packages, kTemporaryPrefix);
  try {
    try {
      codepush::copyTreeDurably(source, copy);
    } catch (const NSException& failed) {
      if (failed.name() == NSInvalidArgumentException) refuse(packageFolder, failed.reason());
      throw;
    }
    // The copy is what will run: the package may have changed since it was checked.
    if (codepush::sha256OfFile(copy / bundlePath) != manifest.hash) {
      refuse(packageFolder, "its bundle changed while it was being copied");
    }
    moveIntoPlace(copy, packages / manifest.hash, bundlePath, manifest.hash);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(copy, ignored);
    throw;
  }

  const auto old = readRecordOrNone(store, "replacing it");
  Record next;
  next.current =
      UpdateEntry{manifest.label, manifest.hash, build.version, build.number, bundlePath};
  if (old && old->current && build.matches(*old->current)) {
    // Installing the current package again keeps what a rollback returns to.
    next.previous = old->current->hash == manifest.hash ? old->previous : old->current;
  }
  codepush::writeFileAtomically(store / kRecordName, codepush::serializeRecord(next));
  pruneStore(store, next);
}

void CodePush::restartApp() {
  dispatch_async_main([] {
    const StrongRef<RCTBridge> bridge(RCTBridge::currentBridge());
    if (!bridge) return;
    const NSURL* location = bridge->bundleURL();
    const bool fromWeb =
        location != nullptr && (location->scheme() == "http" || location->scheme() == "https");
    // A development server keeps serving the bridge, except under test.
    if (!fromWeb || testConfiguration.load()) bridge->setBundleURL(CodePush::bundleURL());
    bridge->reload();
  });
}

void CodePush::rollback() {
  std::string why;
  const fs::path store = locateStore(why);
  if (!store.empty()) {
    const std::lock_guard lock(recordMutex);
    bool present = false;
    const auto old = readRecordOrNone(store, "rolling back to the shipped bundle", &present);
    // With no record there is nothing to roll back; an unusable one is replaced.
    if (present) {
      Record next;
      if (old) next.current = old->previous;
      codepush::writeFileAtomically(store / kRecordName, codepush::serializeRecord(next));
      pruneStore(store, next);
    }
  }
  restartApp();
}

void CodePush::setTestConfiguration(bool enabled) noexcept {
  testConfiguration.store(enabled);
}

bool CodePush::isTestConfiguration() noexcept {
  return testConfiguration.load();
}

std::string CodePush::storePath() {
  std::string why;
  return locateStore(why).string();
}

std::string CodePush::recordPath() {
  std::string why;
  const fs::path store = locateStore(why);
  return store.empty() ? std::string() : (store / kRecordName).string();
}
