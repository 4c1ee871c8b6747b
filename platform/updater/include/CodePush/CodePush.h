#pragma once
#include <Foundation/Foundation.h>

#include <string>

// The over-the-air updater. It answers which JavaScript bundle to run, and
// installs, restarts into and rolls back updates that come as package folders.
//
// The store
//   <data>/<CFBundleIdentifier>/CodePush/, where <data> is $XDG_DATA_HOME when
//   it names an absolute folder, else $HOME/.local/share. With neither, or
//   with no usable bundle identifier, there is no store: bundleURL() answers
//   the shipped bundle (saying why on stderr) and install() raises.
//     record.json             the record, below
//     packages/<hash>/        one installed package, named by its bundle's
//                             SHA-256; packages no longer in the record are
//                             removed after each install or rollback
//
// The record (record.json), UTF-8 JSON, replaced whole on every change:
//   {
//     "format": 1,
//     "current": {
//       "label": "v7",                 non-empty
//       "hash": "<64 lower-case hex>", SHA-256 of the bundle file
//       "appVersion": "1.2.0",         CFBundleShortVersionString it was installed for
//       "buildNumber": "7",            CFBundleVersion it was installed for
//       "bundlePath": "main.jsbundle"  relative to packages/<hash>/, staying inside it
//     },
//     "previous": { same fields } or null
//   }
//   "current" null means the shipped bundle runs. An update recorded for
//   another version or build is never run: an app upgrade retires it.
//
// The package (the folder given to install()): regular files and folders
// only (no symlinks), with manifest.json at its top:
//   {
//     "label": "v7",                   non-empty
//     "hash": "<64 hex>",              expected SHA-256 of the bundle file
//     "bundlePath": "main.jsbundle"    relative to the package, staying inside it
//   }
//   The hash proves the bundle is the one its manifest names; it does not
//   prove who made the package.
class CodePush : public NSObject {
 public:
  // The file URL of the bundle to run, as the disk says at each call (the
  // last answer is reused only while what it came from is unchanged): the bundle
  // of the installed update recorded for this build of the app, else the
  // shipped bundle (main.jsbundle in the main bundle). A record that cannot be
  // used gives the shipped bundle and one "[CodePush] " line on stderr. When
  // the shipped bundle is missing too it reports a fatal error through the
  // host, which raises.
  static NSURL* bundleURL();

  // Checks the package's bundle against the hash in its manifest, copies the
  // package into the store and records it as current; the old current becomes
  // previous (unless it was for another build, or is the same package).
  // Raises NSInvalidArgumentException, leaving the record as it was, when the
  // package is incomplete, malformed or its hash does not match;
  // NSInternalInconsistencyException when there is no store or the app has no
  // version and build; NSGenericException when the store cannot be written.
  static void install(const std::string& packageFolder);

  // On the main thread, later: points the host's bridge at bundleURL() and
  // reloads it. Outside the test configuration a bridge that loads from a web
  // address (a development server) keeps its location; it is still reloaded.
  static void restartApp();

  // Makes the previous update (or none, the shipped bundle) current again,
  // then restarts. Raises NSGenericException when the record cannot be
  // written.
  static void rollback();

  // The test configuration: restartApp() points the bridge at bundleURL()
  // even when it loads from a web address. Off by default.
  static void setTestConfiguration(bool enabled) noexcept;
  static bool isTestConfiguration() noexcept;

  // The store folder and the record file in it; empty when there is no store.
  static std::string storePath();
  static std::string recordPath();

 protected:
  ~CodePush() = default;
};
