#pragma once
// Recording doubles of what the application delegate stands on: the host's
// application-delegate base and the updater's bundle-location operation.
// Tests script their answers here and read back what they saw.
#include <Foundation/Foundation.h>

#include <functional>
#include <string>
#include <vector>

class UIApplication;

struct ShellDoubles {
  // In call order: "set moduleName", "set initialProps", "base launch",
  // "updater bundleURL".
  std::vector<std::string> events;

  // The base's launch callback.
  bool baseAnswer = true;
  bool baseAsksBundleLocation = false;  // as the real base does, through its bridge
  std::function<void()> baseThrows;     // called inside the base when set
  UIApplication* baseApplication = nullptr;
  NSDictionary* baseLaunchOptions = nullptr;
  std::string moduleNameAtBaseEntry;
  NSDictionary* initialPropsAtBaseEntry = nullptr;
  NSURL* answerSeenByBase = nullptr;

  // The updater.
  std::vector<StrongRef<NSURL>> updaterAnswers;  // one per call; the last repeats
  int updaterCalls = 0;
  std::function<void()> updaterThrows;
};

ShellDoubles& shellDoubles();
void resetShellDoubles();
