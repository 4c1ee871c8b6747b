// Stands in for the over-the-air updater at link time.
#include <CodePush/CodePush.h>

#include "ShellDoubles.h"

NSURL* CodePush::bundleURL() {
  ShellDoubles& d = shellDoubles();
  d.events.push_back("updater bundleURL");
  const std::size_t call = static_cast<std::size_t>(d.updaterCalls++);
  if (d.updaterThrows) d.updaterThrows();
  if (d.updaterAnswers.empty()) return nullptr;
  // The same object each time it is scripted, handed out as the real one
  // does: a reference the caller does not own.
  const auto& answer = d.updaterAnswers[std::min(call, d.updaterAnswers.size() - 1)];
  return StrongRef<NSURL>(answer).autorelease();
}

void CodePush::install(const std::string&) {}
void CodePush::restartApp() {}
void CodePush::rollback() {}
