#pragma once
#include <Foundation/Foundation.h>

#include <string>

// The over-the-air updater. It answers which JavaScript bundle to run, and
// installs, restarts into and rolls back updates that come as package folders.
// (Format of the package and of the record: see the definitions file.)
class CodePush : public NSObject {
 public:
  // The file URL of the bundle to run, read afresh on every call: the bundle
  // of the installed update recorded for this build of the app, else the
  // shipped bundle (main.jsbundle in the main bundle). When neither exists it
  // reports a fatal error through the host, which raises.
  static NSURL* bundleURL();

  // Checks the package's bundle against the hash in its manifest, copies the
  // package into the store and records it as current; the old current becomes
  // previous. Raises NSInvalidArgumentException, leaving the record as it
  // was, when the package is incomplete or its hash does not match.
  static void install(const std::string& packageFolder);

  // On the main thread, later: points the host's bridge at bundleURL() and
  // reloads it.
  static void restartApp();

  // Makes the previous update (or none, the shipped bundle) current again,
  // then restarts.
  static void rollback();

 protected:
  ~CodePush() = default;
};
