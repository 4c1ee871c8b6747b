#include <CodePush/CodePush.h>

#include <React/RCTAssert.h>
#include <React/RCTBridge.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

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
  bool operator==(const Build&) const = default;
};

// What the store's place and the choice of update depend on, besides files.
struct Inputs {
  std::optional<std::string> dataHome;
  std::optional<std::string> home;
  std::string identifier;
  Build build;

  bool operator==(const Inputs&) const = default;
};

std::string infoString(NSBundle* bundle, const char* key) {
  NSObject* value = bundle->objectForInfoDictionaryKey(key);
  if (auto* text = dynamic_cast<NSString*>(value)) return std::string(text->view());
  return value != nullptr ? value->description() : std::string();
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

Inputs currentInputs() {
  NSBundle* main = NSBundle::mainBundle();
  return {environment("XDG_DATA_HOME"),
          environment("HOME"),
          main->bundleIdentifier(),
          {infoString(main, "CFBundleShortVersionString"), infoString(main, "CFBundleVersion")}};
}

// The store folder, or an empty path with why set.
fs::path locateStore(const Inputs& inputs, std::string& why) {
  const std::string& identifier = inputs.identifier;
  if (identifier.empty()) {
    why = "the main bundle's Info.plist names no CFBundleIdentifier";
    return {};
  }
  if (identifier == "." || identifier == ".." || identifier.find('/') != std::string::npos) {
    why = "the bundle identifier '" + identifier + "' cannot name a folder";
    return {};
  }
  // Relative values are ignored, as the XDG base directory rules ask.
  const auto& dataHome = inputs.dataHome;
  const auto& home = inputs.home;
  fs::path data;
  if (dataHome && fs::path(*dataHome).is_absolute()) {
    data = *dataHome;
  } else if (home && fs::path(*home).is_absolute()) {
    data = fs::path(*home) / ".local" / "share";
  } else {
    why = "neither XDG_DATA_HOME nor HOME names an absolute folder";
    return {};
  }
  return data / identifier / "CodePush";
}

// The record file as it was read, for the answer cache.
struct RecordFile {
  bool present = false;
  struct stat status {};
  std::string text;
  // Unusable for what it says rather than for how it could be read.
  bool malformed = false;
};

// The record, or nullopt when there is none or it cannot be used; then
// message says why and what happens instead.
std::optional<Record> readRecordSaying(const fs::path& store, const char* instead,
                                       std::string& message, RecordFile& file) {
  file.present = true;
  try {
    auto text = codepush::readSmallFile(store / kRecordName, kRecordLimit, &file.status);
    file.present = text.has_value();
    if (!text) return std::nullopt;
    file.text = std::move(*text);
    return codepush::parseRecord(file.text);
  } catch (const FormatError& error) {
    file.malformed = true;
    message = "the update record " + (store / kRecordName).string() +
              " is unusable: " + error.what() + "; " + instead;
  } catch (const NSException& error) {
    message = "the update record is unusable: " + error.reason() + "; " + instead;
  }
  return std::nullopt;
}

// As readRecordSaying, but said on stderr. present tells whether a file was
// there.
std::optional<Record> readRecordOrNone(const fs::path& store, const char* instead,
                                       bool* present = nullptr) {
  std::string message;
  RecordFile file;
  auto record = readRecordSaying(store, instead, message, file);
  if (!message.empty()) logLine(message);
  if (present != nullptr) *present = file.present;
  return record;
}

// The coarse clock the kernel stamps file changes with.
std::int64_t coarseNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

std::int64_t nanoseconds(const timespec& time) {
  return time.tv_sec * 1'000'000'000LL + time.tv_nsec;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode &&
         a.st_size == b.st_size && nanoseconds(a.st_mtim) == nanoseconds(b.st_mtim) &&
         nanoseconds(a.st_ctim) == nanoseconds(b.st_ctim);
}

// Coarser than any file system's timestamps (FAT keeps 2 s).
constexpr std::int64_t kStampGranularity = 2'000'000'000LL;

// One answer of bundleURL() and all it was worked out from.
//
// Why reusing it is safe: the answer depends only on the inputs (compared
// whole), the record's text and, for an update, a regular file reached from
// the store through no symlink, so its path is already the canonical one
// answered. Every write of ours renames a new record into place: a new inode.
// An edit in place changes the size or the change time, except within one
// timestamp tick; so until the record's change time is a tick older than a
// check, its text is read again and compared rather than trusted.
struct Decision {
  Inputs inputs;
  std::string recordPath;
  bool recordPresent = false;
  struct stat record {};
  std::string recordText;
  bool settled = false;
  // Said with every answer; empty: nothing.
  std::string log;
  // Null: the shipped bundle.
  StrongRef<NSURL> update;
  std::string store;
  std::string canonicalStore;
  // packages/<hash>/<bundlePath>.
  std::string bundleInStore;
  dev_t bundleDevice = 0;
  ino_t bundleInode = 0;
  bool cacheable = false;
};

// Whether the record's status alone will show any later change: a change
// after checkedAt is stamped a tick past the state seen.
bool settledBy(const struct stat& record, std::int64_t checkedAt) {
  return nanoseconds(record.st_ctim) + kStampGranularity <= checkedAt;
}

// The bundle of the current update when it can run on this build; otherwise
// nullopt, with decision.log set when something recorded was passed over.
// Fills decision with what the answer depends on.
std::optional<fs::path> installedBundle(Decision& decision) {
  std::string why;
  const fs::path store = locateStore(decision.inputs, why);
  if (store.empty()) {
    decision.log = "no update store: " + why + "; " + kUsingShipped;
    return std::nullopt;
  }
  decision.store = store.string();
  decision.recordPath = (store / kRecordName).string();
  const std::int64_t checkedAt = coarseNow();
  RecordFile file;
  const auto record = readRecordSaying(store, kUsingShipped, decision.log, file);
  decision.recordPresent = file.present;
  decision.record = file.status;
  decision.recordText = std::move(file.text);
  decision.settled = settledBy(decision.record, checkedAt);
  // From here on the answer follows from the inputs and the record's text
  // alone, unless an update is answered.
  decision.cacheable = record || !file.present || file.malformed;
  if (!record || !record->current) return std::nullopt;

  const UpdateEntry& update = *record->current;
  const Build& build = decision.inputs.build;
  if (!build.matches(update)) {
    decision.log = "update '" + update.label + "' was installed for version " + update.appVersion +
                   " (build " + update.buildNumber + "), this app is version " + build.version +
                   " (build " + build.number + "); " + kUsingShipped;
    return std::nullopt;
  }
  decision.cacheable = false;
  const auto folder = codepush::resolveInside(store / kPackagesName, update.hash);
  if (!folder) {
    decision.log = "the package folder of update '" + update.label + "' leads outside the store; " +
                   kUsingShipped;
    return std::nullopt;
  }
  const auto bundle = codepush::resolveInside(*folder, update.bundlePath);
  if (!bundle) {
    decision.log = "the bundle path '" + update.bundlePath + "' of update '" + update.label +
                   "' leads outside its package folder; " + kUsingShipped;
    return std::nullopt;
  }
  std::error_code error;
  if (!fs::is_regular_file(*bundle, error)) {
    decision.log = "the bundle of update '" + update.label + "' is missing: " + bundle->string() +
                   "; " + kUsingShipped;
    return std::nullopt;
  }
  // Cached only when the path needs no symlink to reach the bundle, so that
  // one look at it tells the resolution would come out the same.
  decision.canonicalStore = codepush::canonicalPath(store, error).string();
  decision.bundleInStore = std::string(kPackagesName) + "/" + update.hash + "/" + update.bundlePath;
  if (!error &&
      (fs::path(decision.canonicalStore) / decision.bundleInStore).lexically_normal().native() ==
          bundle->native()) {
    const auto status =
        codepush::statWithoutSymlinks(store, decision.canonicalStore, decision.bundleInStore);
    if (status && S_ISREG(status->st_mode)) {
      decision.bundleDevice = status->st_dev;
      decision.bundleInode = status->st_ino;
      decision.cacheable = true;
    }
  }
  return bundle;
}

// Whether a cached decision still answers for what is on disk at now, taken
// before anything is looked at.
bool stillHolds(Decision& decision, std::int64_t now) {
  struct stat status {};
  if (::stat(decision.recordPath.c_str(), &status) != 0) {
    return !decision.recordPresent && errno == ENOENT;
  }
  if (!decision.recordPresent || !sameFile(status, decision.record)) return false;
  if (!decision.settled) {
    std::optional<std::string> text;
    try {
      text = codepush::readSmallFile(decision.recordPath, kRecordLimit, &status);
    } catch (const NSException&) {
      return false;
    }
    if (!text || *text != decision.recordText || !sameFile(status, decision.record)) return false;
    decision.settled = settledBy(decision.record, now);
  }
  if (!decision.update) return true;
  const auto bundle = codepush::statWithoutSymlinks(decision.store, decision.canonicalStore,
                                                    decision.bundleInStore);
  return bundle && S_ISREG(bundle->st_mode) && bundle->st_dev == decision.bundleDevice &&
         bundle->st_ino == decision.bundleInode;
}

// The last decision of bundleURL(), which may be called from any thread.
struct AnswerCache {
  std::mutex mutex;
  std::optional<Decision> last;
};

// Made at first use: a namespace-scope one would add a load-time initialiser.
AnswerCache& answerCache() {
  static AnswerCache cache;
  return cache;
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
  AnswerCache& cache = answerCache();
  Inputs inputs = currentInputs();
  StrongRef<NSURL> update;
  std::string log;
  bool known = false;
  {
    const std::lock_guard lock(cache.mutex);
    Decision* last = cache.last ? &*cache.last : nullptr;
    if (last != nullptr && last->inputs == inputs && stillHolds(*last, coarseNow())) {
      known = true;
      update = last->update;
      log = last->log;
    }
  }
  if (!known) {
    Decision decision;
    decision.inputs = std::move(inputs);
    if (const auto bundle = installedBundle(decision)) {
      decision.update = NSURL::makeFileURL(bundle->string());
    }
    update = decision.update;
    log = decision.log;
    const std::lock_guard lock(cache.mutex);
    if (decision.cacheable) {
      cache.last = std::move(decision);
    } else {
      cache.last.reset();
    }
  }
  if (!log.empty()) logLine(log);
  // Shared with the cache: the caller gets a reference it does not own.
  if (update) return std::move(update).autorelease();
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

  const Inputs inputs = currentInputs();
  const Build& build = inputs.build;
  if (build.version.empty() || build.number.empty()) {
    NSException::raise(NSInternalInconsistencyException,
                       "cannot install the package " + packageFolder +
                           ": the main bundle's Info.plist names no CFBundleShortVersionString "
                           "or CFBundleVersion, so the update could not be tied to this build");
  }
  std::string why;
  const fs::path store = locateStore(inputs, why);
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
  // A first install makes the store: each new folder's name is synced.
  codepush::createFoldersDurably(packages);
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
  const fs::path store = locateStore(currentInputs(), why);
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
  return locateStore(currentInputs(), why).string();
}

std::string CodePush::recordPath() {
  std::string why;
  const fs::path store = locateStore(currentInputs(), why);
  return store.empty() ? std::string() : (store / kRecordName).string();
}
