/*
 * Drives the updater's restart and rollback through a real bridge whose delegate asks the updater
 * for the bundle location, then checks which bundle the bridge evaluates afterwards. Each test
 * installs packages built by the fixture and calls restartApp or rollback. It then drains the main
 * run loop, because the reload only happens once that queued work runs. The parameterised case
 * varies where the bridge pointed before the restart and whether test configuration is on.
 */
#include <React/RCTBridge.h>

#include <gmock/gmock.h>

#include <vector>

#include "UpdaterFixture.h"

namespace fs = std::filesystem;

namespace updater_test {
namespace {

// Answers as the app's delegate does, from the updater, and notes where the
// bridge pointed when it asked.
class RecordingDelegate : public RCTBridgeDelegate {
 public:
  // Records the bridge's current location as a string, or an empty one when it has none, before
  // answering, so a test can see where the bridge pointed at each question.
  NSURL* sourceURLForBridge(RCTBridge* bridge) override {
    NSURL* location = bridge->bundleURL();
    locationsWhenAsked.push_back(location != nullptr ? location->absoluteString() : "");
    return CodePush::bundleURL();
  }

  std::vector<std::string> locationsWhenAsked;
};

std::string fileURL(const fs::path& path) {
  return NSURL::fileURLWithPath(path.string())->absoluteString();
}

struct RestartCase {
  const char* name;
  bool fromWebAddress;
  bool testConfiguration;
  bool pointsAtUpdate;
};

constexpr const char* kDevelopmentServer = "http://localhost:8081/index.bundle?platform=ios";

// The last field says where the bridge pointed when the reload asked. It points at the installed
// update, except after a move to the development server with test configuration off, where it
// stays on the server.
const RestartCase kRestarts[] = {
    {"FromTheShippedBundle", false, false, true},
    {"FromADevelopmentServer", true, false, false},
    {"FromADevelopmentServerUnderTest", true, true, true},
};

class RestartTest : public UpdaterTest, public testing::WithParamInterface<RestartCase> {};

TEST_P(RestartTest, PointsTheBridgeAtTheUpdateAndTheReloadedBridgeRunsIt) {
  const RestartCase& restart = GetParam();
  RecordingDelegate delegate;
  // Making the bridge accounts for the first recorded question, so a second entry can only come
  // from the reload.
  const auto bridge = makeRef<RCTBridge>(&delegate, nullptr);
  ASSERT_EQ(bridge->evaluateScript("globalThis.__which"), "\"shipped\"");

  CodePush::install(makePackage("v1").string());
  if (restart.fromWebAddress) bridge->setBundleURL(NSURL::URLWithString(kDevelopmentServer));
  CodePush::setTestConfiguration(restart.testConfiguration);
  CodePush::restartApp();
  EXPECT_EQ(delegate.locationsWhenAsked.size(), 1u) << "the restart waits for the main queue";

  NSRunLoop::drainMain();

  // makePackage("v1") used the default spec, whose bundle is bundleSource("update-1"), so hashing
  // that same text finds the installed copy's folder.
  const std::string update = fileURL(installedBundle(bundleSource("update-1")));
  ASSERT_EQ(delegate.locationsWhenAsked.size(), 2u);
  EXPECT_EQ(delegate.locationsWhenAsked[1], restart.pointsAtUpdate ? update : kDevelopmentServer);
  // The delegate's new answer is taken either way.
  EXPECT_EQ(bridge->bundleURL()->absoluteString(), update);
  EXPECT_EQ(bridge->evaluateScript("globalThis.__which"), "\"update-1\"");
}

INSTANTIATE_TEST_SUITE_P(Locations, RestartTest, testing::ValuesIn(kRestarts),
                         [](const auto& param) { return std::string(param.param.name); });

// Two installs leave v2 current; each rollback steps back one package, v2 to v1 to the shipped
// bundle, and each needs a drain before the bridge runs the result.
TEST_F(UpdaterTest, RollbackRestartsTheBridgeIntoThePreviousBundle) {
  RecordingDelegate delegate;
  const auto bridge = makeRef<RCTBridge>(&delegate, nullptr);
  CodePush::install(makePackage("v1").string());
  CodePush::install(makePackage("v2", update("v2", bundleSource("update-2"))).string());
  CodePush::restartApp();
  NSRunLoop::drainMain();
  ASSERT_EQ(bridge->evaluateScript("globalThis.__which"), "\"update-2\"");

  CodePush::rollback();
  NSRunLoop::drainMain();
  EXPECT_EQ(bridge->evaluateScript("globalThis.__which"), "\"update-1\"");

  CodePush::rollback();
  NSRunLoop::drainMain();
  EXPECT_EQ(bridge->evaluateScript("globalThis.__which"), "\"shipped\"");
}

TEST_F(UpdaterTest, RestartWithoutABridgeDoesNothing) {
  ASSERT_EQ(RCTBridge::currentBridge(), nullptr);
  CodePush::restartApp();
  // restartApp still queues one item with no bridge; draining runs exactly that one.
  EXPECT_EQ(NSRunLoop::drainMain(), 1u);
}

}  // namespace
}  // namespace updater_test
