/*
 * Runs UIApplicationMain end to end with a delegate class found by name. The delegate records what
 * it saw into the global recorded and queues work that raises the parameter's signal. The test
 * then checks the order of the callbacks and that the shared application is published only during
 * the run. A second suite passes bad class names and expects NSInvalidArgumentException before any
 * launch.
 */
#include <UIKit/UIKit.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

// What the recording delegate saw; reset by each test.
struct Recorded {
  std::vector<std::string> calls;
  bool launchedOnMainThread = false;
  // Starts non-null, so finding nullptr afterwards shows the launch callback stored null options.
  NSDictionary* launchOptions = reinterpret_cast<NSDictionary*>(1);
  UIApplication* application = nullptr;
  UIApplication* sharedDuringLaunch = nullptr;
  bool delegateIsARecordingDelegate = false;
  // The signal the queued work raises to leave the run loop; each test sets it from its parameter.
  int endWith = SIGTERM;
};
Recorded recorded;

// UIResponder makes it an NSObject, and the protocol base lets the dynamic_cast in setDelegate
// succeed.
class RecordingDelegate : public UIResponder, public UIApplicationDelegate {
 public:
  bool applicationDidFinishLaunchingWithOptions(UIApplication* application,
                                                NSDictionary* options) override {
    recorded.calls.push_back("launch");
    recorded.launchedOnMainThread = NSIsMainThread();
    recorded.launchOptions = options;
    recorded.application = application;
    recorded.sharedDuringLaunch = UIApplication::sharedApplication();
    recorded.delegateIsARecordingDelegate =
        dynamic_cast<RecordingDelegate*>(application->delegateObject()) == this;
    // Work queued by the launch runs before the signal ends the loop.
    dispatch_async_main([] {
      recorded.calls.push_back("queued work");
      // raise delivers the signal on this thread, and the handler stops the main run loop, so will
      // terminate comes after queued work.
      std::raise(recorded.endWith);
    });
    return true;
  }
  void applicationWillTerminate(UIApplication*) override {
    recorded.calls.push_back("will terminate");
  }
};

// An NSObject without the protocol, so setDelegate raises for it.
class NotADelegate : public NSObject {};

}  // namespace

NS_DECLARE_CLASS(RecordingDelegate);
// Registered under the name the tests pass to UIApplicationMain.
NS_DEFINE_CLASS(RecordingDelegate, UIResponder)
NS_DECLARE_CLASS(NotADelegate);
NS_DEFINE_CLASS(NotADelegate, NSObject)

namespace {

class ApplicationMainTest : public testing::TestWithParam<int> {
 protected:
  // recorded is global, so each run starts from a fresh copy.
  void SetUp() override { recorded = Recorded{}; }
  NSAutoreleaseScope scope_;
};

TEST_P(ApplicationMainTest, MakesTheDelegateByNameLaunchesOnceAndEndsOnSignal) {
  recorded.endWith = GetParam();
  char program[] = "Quenmoor";
  char* argv[] = {program, nullptr};
  const int status =
      UIApplicationMain(1, argv, nullptr, NSString::stringWithUTF8String("RecordingDelegate"));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(recorded.calls, (std::vector<std::string>{"launch", "queued work", "will terminate"}));
  EXPECT_TRUE(recorded.launchedOnMainThread);
  EXPECT_EQ(recorded.launchOptions, nullptr);
  EXPECT_EQ(recorded.sharedDuringLaunch, recorded.application);
  EXPECT_TRUE(recorded.delegateIsARecordingDelegate);
  EXPECT_EQ(UIApplication::sharedApplication(), nullptr) << "withdrawn once the run is over";
}

INSTANTIATE_TEST_SUITE_P(TerminationSignals, ApplicationMainTest, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& param) {
                           return param.param == SIGTERM ? "SIGTERM" : "SIGINT";
                         });

struct BadNames {
  const char* principal;
  const char* delegate;
  const char* reasonPart;
};

class ApplicationMainRefusalTest : public testing::TestWithParam<BadNames> {
 protected:
  NSAutoreleaseScope scope_;
};

TEST_P(ApplicationMainRefusalTest, RaisesAClearExceptionBeforeLaunching) {
  recorded = Recorded{};
  const BadNames& names = GetParam();
  // argc 0 with a lone null is enough, since UIApplicationMain ignores argc and argv.
  char* argv[] = {nullptr};
  auto name = [](const char* text) {
    return text ? NSString::stringWithUTF8String(text) : nullptr;
  };
  try {
    UIApplicationMain(0, argv, name(names.principal), name(names.delegate));
    FAIL() << "expected an exception";
  } catch (const NSException& e) {
    EXPECT_EQ(e.name(), NSInvalidArgumentException);
    EXPECT_NE(e.reason().find(names.reasonPart), std::string::npos) << e.reason();
  }
  // A refusal must leave no callbacks behind and no published application.
  EXPECT_TRUE(recorded.calls.empty());
  EXPECT_EQ(UIApplication::sharedApplication(), nullptr);
}

// A missing delegate or principal name fails lookup, NSDictionary is made but is not a
// UIApplication, NotADelegate fails the protocol check, and NSURL yields no instance.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationMainRefusalTest,
    testing::Values(BadNames{nullptr, "NoSuchDelegate", "No class named NoSuchDelegate"},
                    BadNames{"NoSuchApplication", "RecordingDelegate",
                             "No class named NoSuchApplication"},
                    BadNames{"NSDictionary", "RecordingDelegate", "is not a UIApplication"},
                    BadNames{nullptr, "NotADelegate", "does not adopt UIApplicationDelegate"},
                    BadNames{nullptr, "NSURL", "cannot be instantiated"}));

}  // namespace
