#pragma once
#include <React/RCTBridge.h>
#include <React/RCTBridgeDelegate.h>

#include <string>
#include <vector>

// The file URL of a fixture bundle.
inline StrongRef<NSURL> fixtureURL(const std::string& name) {
  return NSURL::makeFileURL(std::string(REACT_FIXTURES_DIR) + "/" + name);
}

// Answers the bundle-location question from a script and records each time
// it is asked.
class RecordingDelegate : public RCTBridgeDelegate {
 public:
  struct Ask {
    bool onMainThread;
    RCTBridge* bridge;
  };

  // One answer per question, null for none; past the end the last repeats.
  void script(std::vector<StrongRef<NSURL>> answers) { answers_ = std::move(answers); }
  void answerAlways(NSURL* answer) { answers_ = {StrongRef<NSURL>(answer)}; }

  NSURL* sourceURLForBridge(RCTBridge* bridge) override {
    asks.push_back({NSIsMainThread(), bridge});
    if (answers_.empty()) return nullptr;
    const std::size_t index = std::min(asks.size(), answers_.size()) - 1;
    return answers_[index].get();
  }

  std::vector<Ask> asks;

 private:
  std::vector<StrongRef<NSURL>> answers_;
};
