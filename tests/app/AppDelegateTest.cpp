/*
 * Unit tests for AppDelegate, linked against recording versions of the host's delegate base and of
 * CodePush::bundleURL that write what they see into the shared ShellDoubles. Each test clears
 * those records, makes the delegate by class name, and drives launch or the bundle-location
 * question. They check that launch sets module name and initial props before calling the base and
 * returns the base's answer unchanged. They check that each location question reaches the updater
 * and hands back its answer without the delegate keeping it, and that exceptions from either side
 * leave unchanged with no references held.
 */
#include "AppDelegate.h"

#include <gtest/gtest.h>

#include "doubles/ShellDoubles.h"

namespace {

class AppDelegateTest : public testing::Test {
 protected:
  // SetUp runs after the members below are built, so anything recorded while making the delegate
  // is cleared before the test.
  void SetUp() override { resetShellDoubles(); }

  // Made by name, as the platform makes it.
  static StrongRef<AppDelegate> makeDelegate() {
    // If the class registered under that name is not an AppDelegate, dynamic_cast gives null.
    StrongRef<NSObject> made = class_createInstance(objc_lookUpClass("AppDelegate"));
    return StrongRef<AppDelegate>(dynamic_cast<AppDelegate*>(made.get()));
  }
  static StrongRef<NSURL> url(const char* path) { return NSURL::makeFileURL(path); }

  // Declared first, so it is built before and destroyed after the references below.
  NSAutoreleaseScope scope_;
  StrongRef<UIApplication> application_ = makeRef<UIApplication>();
  StrongRef<AppDelegate> delegate_ = makeDelegate();
};

class LaunchOptionsTest : public AppDelegateTest, public testing::WithParamInterface<bool> {};

TEST_P(LaunchOptionsTest, BaseReceivesTheSameApplicationAndOptions) {
  StrongRef<NSDictionary> options;
  // The true case passes a one-entry dictionary and the false case passes null; the base must get
  // the identical pointer either way.
  if (GetParam()) {
    auto filled = makeRef<NSMutableDictionary>();
    filled->setObjectForKey(NSString::make("url").get(), "UIApplicationLaunchOptionsURLKey");
    options = std::move(filled);
  }
  ASSERT_TRUE(
      delegate_->applicationDidFinishLaunchingWithOptions(application_.get(), options.get()));
  EXPECT_EQ(shellDoubles().baseApplication, application_.get());
  EXPECT_EQ(shellDoubles().baseLaunchOptions, options.get());
}

INSTANTIATE_TEST_SUITE_P(Options, LaunchOptionsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "WithOptions" : "NullOptions";
                         });

TEST_F(AppDelegateTest, SettingsHoldTheirValuesWhenTheBaseStartsModuleNameFirst) {
  delegate_->applicationDidFinishLaunchingWithOptions(application_.get(), nullptr);
  // The order shows both settings are made before the base runs, so the base sees them on entry.
  EXPECT_EQ(shellDoubles().events,
            (std::vector<std::string>{"set moduleName", "set initialProps", "base launch"}));
  EXPECT_EQ(shellDoubles().moduleNameAtBaseEntry, "Quenmoor");
  EXPECT_EQ(shellDoubles().initialPropsAtBaseEntry, NSDictionary::dictionary())
      << "the shared empty dictionary, not one built for the call";
  EXPECT_TRUE(delegate_->moduleName()->isImmortal()) << "a constant that lives with the process";
}

class BaseAnswerTest : public AppDelegateTest, public testing::WithParamInterface<bool> {};

TEST_P(BaseAnswerTest, LaunchReturnsTheBaseAnswerUnchanged) {
  shellDoubles().baseAnswer = GetParam();
  EXPECT_EQ(delegate_->applicationDidFinishLaunchingWithOptions(application_.get(), nullptr),
            GetParam());
}

INSTANTIATE_TEST_SUITE_P(Answers, BaseAnswerTest, testing::Bool());

TEST_F(AppDelegateTest, BundleLocationIsTheUpdatersAnswerWhicheverBridgeAsks) {
  auto answer = url("/data/update/main.jsbundle");
  shellDoubles().updaterAnswers = {answer};
  // The pointer is never dereferenced; it only shows the answer does not depend on the bridge
  // argument.
  auto someBridge = reinterpret_cast<RCTBridge*>(application_.get());  // never looked at
  EXPECT_EQ(delegate_->sourceURLForBridge(nullptr), answer.get());
  EXPECT_EQ(delegate_->sourceURLForBridge(someBridge), answer.get());
}

TEST_F(AppDelegateTest, AnAbsentAnswerPassesThroughAsNull) {
  EXPECT_EQ(delegate_->sourceURLForBridge(nullptr), nullptr);
  // With nothing scripted, the double returns null, yet it is still asked once.
  EXPECT_EQ(shellDoubles().updaterCalls, 1);
}

TEST_F(AppDelegateTest, EveryQuestionReachesTheUpdaterSoAnUpdateBetweenChangesTheAnswer) {
  auto shipped = url("/app/Quenmoor.app/main.jsbundle");
  auto update = url("/data/codepush/update-1/main.jsbundle");
  shellDoubles().updaterAnswers = {shipped, update};
  EXPECT_EQ(delegate_->sourceURLForBridge(nullptr), shipped.get());
  // The double hands out its second scripted answer on the second call, so equal answers here
  // would mean the delegate had cached the first.
  EXPECT_EQ(delegate_->sourceURLForBridge(nullptr), update.get());
  EXPECT_EQ(shellDoubles().updaterCalls, 2);
}

TEST_F(AppDelegateTest, TheAnswerIsNotOwnedByTheCaller) {
  auto answer = url("/data/update/main.jsbundle");
  shellDoubles().updaterAnswers = {answer};
  const std::size_t before = answer->retainCount();
  void* inner = objc_autoreleasePoolPush();
  NSURL* given = delegate_->sourceURLForBridge(nullptr);
  // The answer comes back autoreleased into the inner pool, one count above before. Popping that
  // pool brings it back to before, so the delegate took no lasting reference.
  EXPECT_EQ(given->retainCount(), before + 1) << "one more, deferred to the open scope";
  objc_autoreleasePoolPop(inner);
  EXPECT_EQ(answer->retainCount(), before) << "nothing kept by the delegate";
}

TEST_F(AppDelegateTest, ConcurrentRootIsYesBeforeAndAfterLaunch) {
  EXPECT_TRUE(delegate_->concurrentRootEnabled());
  delegate_->applicationDidFinishLaunchingWithOptions(application_.get(), nullptr);
  EXPECT_TRUE(delegate_->concurrentRootEnabled());
  // Asked twice after launch to show the answer does not change between questions.
  EXPECT_TRUE(delegate_->concurrentRootEnabled());
}

TEST_F(AppDelegateTest, TheBaseAsksDuringLaunchAndGetsTheUpdatersAnswer) {
  auto answer = url("/app/Quenmoor.app/main.jsbundle");
  shellDoubles().updaterAnswers = {answer};
  // The base asks through its own sourceURLForBridge, which dispatches to the delegate's override.
  // The updater call is therefore recorded after "base launch".
  shellDoubles().baseAsksBundleLocation = true;
  delegate_->applicationDidFinishLaunchingWithOptions(application_.get(), nullptr);
  EXPECT_EQ(shellDoubles().answerSeenByBase, answer.get());
  EXPECT_EQ(shellDoubles().events.back(), "updater bundleURL");
}

struct Failure {
  const char* name;
  bool fromUpdater;
};

class LaunchFailureTest : public AppDelegateTest, public testing::WithParamInterface<Failure> {};

// When the updater throws, the base must ask for the location for the updater to be reached. The
// retain counts taken before show the delegate drops any references it took while the exception
// unwinds.
TEST_P(LaunchFailureTest, ExceptionPassesOutUnchangedAndReferencesAreDropped) {
  auto thrower = [] { throw NSException("RCTFatalException", "main.jsbundle is missing"); };
  if (GetParam().fromUpdater) {
    shellDoubles().baseAsksBundleLocation = true;
    shellDoubles().updaterThrows = thrower;
  } else {
    shellDoubles().baseThrows = thrower;
  }
  auto options = makeRef<NSMutableDictionary>();
  const std::size_t applicationRefs = application_->retainCount();
  const std::size_t optionsRefs = options->retainCount();
  try {
    delegate_->applicationDidFinishLaunchingWithOptions(application_.get(), options.get());
    FAIL() << "expected the exception to pass out";
  } catch (const NSException& e) {
    EXPECT_EQ(e.name(), "RCTFatalException");
    EXPECT_EQ(e.reason(), "main.jsbundle is missing");
  }
  EXPECT_EQ(application_->retainCount(), applicationRefs);
  EXPECT_EQ(options->retainCount(), optionsRefs);
}

INSTANTIATE_TEST_SUITE_P(Sources, LaunchFailureTest,
                         testing::Values(Failure{"FromTheBase", false},
                                         Failure{"FromTheUpdater", true}),
                         [](const testing::TestParamInfo<Failure>& param) {
                           return param.param.name;
                         });

TEST_F(AppDelegateTest, AnUpdaterExceptionPassesOutOfTheQuestionUnchanged) {
  shellDoubles().updaterThrows = [] { throw NSException("RCTFatalException", "no bundle"); };
  EXPECT_THROW(delegate_->sourceURLForBridge(nullptr), NSException);
}

}  // namespace
