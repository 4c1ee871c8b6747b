/*
 * Finds the application's bundle folder and reads property lists from it. fromPlist walks a
 * libplist tree recursively into strings, numbers, arrays and dictionaries, and
 * NSPropertyListReadFile feeds it a whole file. The main bundle is a process-wide slot guarded by
 * one mutex: it is made lazily from the executable's folder, or replaced for tests. Each bundle
 * reads its Info.plist once, on first request, and answers key lookups and resource paths against
 * its folder.
 */
#include <Foundation/NSBundle.h>

#include <Foundation/NSException.h>
#include <Foundation/NSValue.h>

#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;

namespace {

std::mutex& mainBundleMutex() {
  static std::mutex mutex;
  return mutex;
}

// Guarded by mainBundleMutex. Both live as long as the process.
StrongRef<NSBundle>& mainBundleSlot() {
  // Being heap-allocated and never freed, the slot is not destroyed at exit, so a call made during
  // static destruction still finds a live object.
  static StrongRef<NSBundle>* slot = new StrongRef<NSBundle>();  // never freed
  return *slot;
}

// Reads the /proc/self/exe link, so /opt/app/bin/app gives /opt/app/bin; if the link cannot be
// read, the current directory is used instead.
std::string executableFolder() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path().string() : executable.parent_path().string();
}

// Returns null for node kinds it does not convert; the array and dictionary cases drop such
// children rather than failing.
StrongRef<NSObject> fromPlist(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
      char* value = nullptr;
      plist_get_string_val(node, &value);
      // The library hands back a malloc'd copy; it is freed once NSString::make has copied the
      // text.
      std::unique_ptr<char, decltype(&std::free)> owned(value, &std::free);
      return NSString::make(value ? value : "");
    }
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return makeRef<NSNumber>(value != 0);
    }
    case PLIST_UINT: {
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      return makeRef<NSNumber>(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return makeRef<NSNumber>(value);
    }
    case PLIST_ARRAY: {
      auto array = makeRef<NSMutableArray>();
      for (uint32_t i = 0; i < plist_array_get_size(node); ++i) {
        if (auto item = fromPlist(plist_array_get_item(node, i))) array->addObject(item.get());
      }
      return array;
    }
    case PLIST_DICT: {
      auto dictionary = makeRef<NSMutableDictionary>();
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      // The dictionary iterator is freed with free when the loop ends, however it ends.
      std::unique_ptr<void, decltype(&std::free)> ownedIter(iter, &std::free);
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &key, &value);
        // A null key marks the end of the dictionary.
        if (key == nullptr) break;
        std::unique_ptr<char, decltype(&std::free)> ownedKey(key, &std::free);
        if (auto object = fromPlist(value)) dictionary->setObjectForKey(object.get(), key);
      }
      return dictionary;
    }
    default:
      // Dates and data are not used by anything that reads our plists.
      return nullptr;
  }
}

}  // namespace

// Reads the whole file into memory before parsing. It raises NSInvalidArgumentException when the
// file cannot be opened or the library produces no tree, and frees the tree once it has been
// converted.
StrongRef<NSObject> NSPropertyListReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) NSException::raise(NSInvalidArgumentException, "cannot read property list " + path);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plist_t root = nullptr;
  plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &root);
  if (root == nullptr) {
    NSException::raise(NSInvalidArgumentException, "malformed property list " + path);
  }
  std::unique_ptr<void, decltype(&plist_free)> owned(root, &plist_free);
  return fromPlist(root);
}

NSBundle::NSBundle(std::string path) : path_(std::move(path)) {}

// The first call fixes the bundle at the executable's folder; later calls return the same object
// while the slot holds it.
NSBundle* NSBundle::mainBundle() {
  std::lock_guard lock(mainBundleMutex());
  StrongRef<NSBundle>& slot = mainBundleSlot();
  if (!slot) slot = makeRef<NSBundle>(executableFolder());
  return slot.get();
}

void NSBundle::setMainBundlePathForTesting(std::string path) {
  std::lock_guard lock(mainBundleMutex());
  // An empty path clears the slot, so the next mainBundle call rebuilds it from the executable's
  // folder. Replacing the slot drops its reference to the previous bundle.
  mainBundleSlot() = path.empty() ? nullptr : makeRef<NSBundle>(std::move(path));
}

// Builds path_/subdirectory/name.extension, omitting empty parts; name "config", extension "json"
// and subdirectory "assets" give <bundle>/assets/config.json.
NSURL* NSBundle::URLForResource(std::string_view name, std::string_view extension,
                                std::string_view subdirectory) const {
  fs::path file(path_);
  if (!subdirectory.empty()) file /= subdirectory;
  std::string leaf(name);
  if (!extension.empty()) leaf += "." + std::string(extension);
  file /= leaf;
  std::error_code error;
  // Missing files, directories and filesystem errors all answer null.
  if (!fs::is_regular_file(file, error)) return nullptr;
  return NSURL::fileURLWithPath(file.string());
}

NSDictionary* NSBundle::infoDictionary() const {
  // The file is read only once, even with concurrent callers. A root that is not a dictionary
  // fails the dynamic_cast, and an unreadable file raises; both leave read null.
  std::call_once(infoRead_, [this] {
    const std::string plistPath = (fs::path(path_) / "Info.plist").string();
    StrongRef<NSDictionary> read;
    try {
      read = StrongRef<NSDictionary>(
          dynamic_cast<NSDictionary*>(NSPropertyListReadFile(plistPath).get()));
    } catch (const NSException&) {
      // A bundle without a readable Info.plist answers no keys.
    }
    // Falling back to the shared empty dictionary keeps info_ non-null, so
    // objectForInfoDictionaryKey can dereference it unguarded.
    info_ = read ? read : StrongRef<NSDictionary>(NSDictionary::dictionary());
  });
  return info_.get();
}

NSObject* NSBundle::objectForInfoDictionaryKey(std::string_view key) const {
  return infoDictionary()->objectForKey(key);
}

std::string NSBundle::bundleIdentifier() const {
  // Returns an empty string when the key is absent or its value is not a string.
  auto* identifier = dynamic_cast<NSString*>(objectForInfoDictionaryKey("CFBundleIdentifier"));
  return identifier ? std::string(identifier->view()) : std::string();
}

NS_DEFINE_ABSTRACT_CLASS(NSBundle, NSObject)
