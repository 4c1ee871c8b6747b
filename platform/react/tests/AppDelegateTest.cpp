/*
 * Tests RCTAppDelegate's launch through a subclass that answers the bundle-location question,
 * records each time it is asked, and can run a hook while it is asked. The fixture sets a module
 * name and empty properties, calls applicationDidFinishLaunchingWithOptions, and then checks the
 * bridge, the window and root view, and the exact JSON that reached JavaScript through __calls.
 * Other tests cover the background colour per system version, reloads, an exception escaping the
 * question, and the base class refusing questions it cannot answer. TearDown drains the main run
 * loop and puts the system version back to 16.
 */
#include "RecordingDelegate.h"

#include <Foundation/NSJSONSerialization.h>
#include <React/RCTAppDelegate.h>
#include <React/RCTAssert.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using testing::HasSubstr;

// A subclass as the application writes one: it answers both questions and
// records what the settings held when the bundle location was asked. It may
// also change the settings while it is asked.
class TestAppDelegate : public RCTAppDelegate {
 public:
  // The module name is copied before the hook runs, so a test can tell what the settings held when
  // asked apart from what the launch finally used.
  NSURL* sourceURLForBridge(RCTBridge* bridge) override {
    asks.push_back({NSIsMainThread(), bridge});
    moduleNameWhenAsked = moduleName() ? std::string(moduleName()->view()) : "(none)";
    if (duringQuestion) duringQuestion(*this);
    return fixtureURL("app.jsbundle").autorelease();
  }
  // Answering here keeps the base's own concurrentRootEnabled, which raises, from being reached
  // during a launch.
  bool concurrentRootEnabled() override { return true; }

  std::vector<RecordingDelegate::Ask> asks;
  std::string moduleNameWhenAsked;
  // Empty unless a test sets it; it may change the settings or throw to make the launch fail
  // mid-question.
  std::function<void(TestAppDelegate&)> duringQuestion;

 protected:
  // A protected destructor stops the subclass from being made on the stack or deleted directly, so
  // the fixture holds it through makeRef.
  ~TestAppDelegate() = default;
};

// If the text is not a JSON object, dynamic_cast gives null and the StrongRef holds nothing.
StrongRef<NSDictionary> props(const char* json) {
  return StrongRef<NSDictionary>(
      dynamic_cast<NSDictionary*>(NSJSONSerialization::JSONObjectWithString(json).get()));
}

class AppDelegateTest : public testing::Test {
 protected:
  void SetUp() override {
    delegate_->setModuleName(NSString::make("Quenmoor").get());
    delegate_->setInitialProps(NSDictionary::dictionary());
  }
  void TearDown() override {
    // Runs work still queued on the main thread, such as a reload, before the fixture's objects
    // go, and undoes any version a BackgroundColourTest case set.
    NSRunLoop::drainMain();
    UIDevice::setSystemVersionForTesting(16);
  }

  bool launch(NSDictionary* options = nullptr) {
    return delegate_->applicationDidFinishLaunchingWithOptions(application_.get(), options);
  }
  RCTRootView* rootView() const {
    // Gives null when the window's root controller holds a view that is not an RCTRootView.
    return dynamic_cast<RCTRootView*>(delegate_->window()->rootViewController()->view());
  }

  // Declared first, so as a member it is destroyed last, after the delegate and application it
  // outlives.
  NSAutoreleaseScope scope_;
  StrongRef<UIApplication> application_ = makeRef<UIApplication>();
  StrongRef<TestAppDelegate> delegate_ = makeRef<TestAppDelegate>();
};

// The name seen when asked is "Before", yet the root view and JavaScript get "Quenmoor" and
// {"when":"during"}, so the settings are read only after the question returns.
TEST_F(AppDelegateTest, CreatesTheBridgeAndAsksBeforeReadingTheSettings) {
  delegate_->setModuleName(NSString::make("Before").get());
  delegate_->setInitialProps(props(R"({"when":"before"})").get());
  delegate_->duringQuestion = [](TestAppDelegate& self) {
    self.setModuleName(NSString::make("Quenmoor").get());
    self.setInitialProps(props(R"({"when":"during"})").get());
  };
  auto options = makeRef<NSMutableDictionary>();

  EXPECT_TRUE(launch(options.get()));

  ASSERT_EQ(delegate_->asks.size(), 1u);
  EXPECT_TRUE(delegate_->asks[0].onMainThread);
  EXPECT_EQ(delegate_->moduleNameWhenAsked, "Before");
  ASSERT_NE(delegate_->bridge(), nullptr);
  EXPECT_EQ(delegate_->asks[0].bridge, delegate_->bridge());
  EXPECT_EQ(delegate_->bridge()->delegate(), static_cast<RCTBridgeDelegate*>(delegate_.get()));
  EXPECT_EQ(delegate_->bridge()->launchOptions(), options.get());
  ASSERT_NE(rootView(), nullptr);
  EXPECT_EQ(rootView()->moduleName()->view(), "Quenmoor");
  // __calls[0][2] is the argument list of the first call; rootTag 1 is the first tag the bridge
  // hands out.
  EXPECT_EQ(delegate_->bridge()->evaluateScript("__calls[0][2]"),
            R"(["Quenmoor",{"rootTag":1,"initialProps":{"when":"during"}}])");
}

// Compares whole text, so key order matters: rootTag must come before initialProps, as
// RCTRootView::runApplication writes them.
TEST_F(AppDelegateTest, JavaScriptReceivesTheModuleNameAndTheRootTagWithTheProperties) {
  delegate_->setInitialProps(props(R"({"answer":42,"nested":{"list":[1,"two",null,true]}})").get());
  ASSERT_TRUE(launch());
  // evaluateScript answers JSON.stringify of the result: the exact text.
  EXPECT_EQ(
      delegate_->bridge()->evaluateScript("__calls"),
      R"([["AppRegistry","runApplication",["Quenmoor",)"
      R"({"rootTag":1,"initialProps":{"answer":42,"nested":{"list":[1,"two",null,true]}}}]]])");
}

struct PropsCase {
  const char* name;
  const char* initialProps;  // JSON, or nullptr for an absent setting
};

void PrintTo(const PropsCase& c, std::ostream* os) {
  *os << c.name;
}

class RootViewPropsTest : public AppDelegateTest, public testing::WithParamInterface<PropsCase> {};

// The view must hold a fresh NSMutableDictionary, never the caller's object nor the shared empty
// one, equal in content to what was set, or empty when nothing was set.
TEST_P(RootViewPropsTest, RootViewGetsItsOwnMutableCopy) {
  StrongRef<NSDictionary> initial =
      GetParam().initialProps ? props(GetParam().initialProps) : nullptr;
  delegate_->setInitialProps(initial.get());
  ASSERT_TRUE(launch());

  NSDictionary* given = rootView()->appProperties();
  ASSERT_NE(given, nullptr);
  EXPECT_NE(dynamic_cast<NSMutableDictionary*>(given), nullptr);
  EXPECT_NE(given, NSDictionary::dictionary());
  if (initial) {
    EXPECT_NE(given, initial.get());
    EXPECT_TRUE(given->isEqual(initial.get()));
  } else {
    EXPECT_EQ(given->count(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Props, RootViewPropsTest,
                         testing::Values(PropsCase{"SharedEmpty", "{}"},
                                         PropsCase{"WithValues", R"({"a":1,"b":"two"})"},
                                         PropsCase{"Absent", nullptr}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(AppDelegateTest, ShowsTheRootViewInAKeyVisibleWindowTheSizeOfTheScreen) {
  ASSERT_TRUE(launch());
  UIWindow* window = delegate_->window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->frame(), UIScreen::mainScreen()->bounds());
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_FALSE(window->isHidden());
  ASSERT_NE(window->rootViewController(), nullptr);
  ASSERT_NE(rootView(), nullptr);
  EXPECT_EQ(rootView()->bridge(), delegate_->bridge());
  EXPECT_EQ(rootView()->reactTag(), 1);
}

struct BackgroundCase {
  const char* name;
  int major;
  int minor;
  UIColor* (*expected)();
};

void PrintTo(const BackgroundCase& c, std::ostream* os) {
  *os << c.name;
}

class BackgroundColourTest : public AppDelegateTest,
                             public testing::WithParamInterface<BackgroundCase> {};

// 12.4 is the last version expected to give white; 13.0 is where the system colour starts.
TEST_P(BackgroundColourTest, IsTheSystemBackgroundFrom13AndWhiteBefore) {
  UIDevice::setSystemVersionForTesting(GetParam().major, GetParam().minor);
  ASSERT_TRUE(launch());
  EXPECT_EQ(rootView()->backgroundColor(), GetParam().expected());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, BackgroundColourTest,
    testing::Values(BackgroundCase{"iOS12_4", 12, 4, &UIColor::whiteColor},
                    BackgroundCase{"iOS13", 13, 0, &UIColor::systemBackgroundColor},
                    BackgroundCase{"iOS16", 16, 0, &UIColor::systemBackgroundColor}),
    [](const auto& param) { return std::string(param.param.name); });

// A bridge already set is kept: no question is asked, and "1" in __calls.length shows the launch
// still ran the application on it.
TEST_F(AppDelegateTest, KeepsABridgeItAlreadyHolds) {
  RecordingDelegate other;
  other.answerAlways(fixtureURL("other.jsbundle").get());
  auto bridge = makeRef<RCTBridge>(&other, nullptr);
  delegate_->setBridge(bridge.get());
  ASSERT_TRUE(launch());
  EXPECT_EQ(delegate_->bridge(), bridge.get());
  EXPECT_TRUE(delegate_->asks.empty());
  EXPECT_EQ(rootView()->bridge(), bridge.get());
  EXPECT_EQ(bridge->evaluateScript("__calls.length"), "1");
  // Dropping the delegate's and the window's holds leaves the local bridge as the last one,
  // released before the stack-local other it points to as delegate.
  delegate_->setBridge(nullptr);
  delegate_->setWindow(nullptr);
}

// The context is fresh after the reload, so __calls holds only the second run, while the captured
// stderr must show runApplication logged for both loads.
TEST_F(AppDelegateTest, AfterReloadAsksAgainOnTheMainThreadAndRunsTheApplicationAgain) {
  testing::internal::CaptureStderr();
  ASSERT_TRUE(launch());
  RCTBridge* bridge = delegate_->bridge();
  bridge->evaluateScript("globalThis.__marker = 1");

  bridge->reload();
  NSRunLoop::drainMain();
  const std::string log = testing::internal::GetCapturedStderr();

  ASSERT_EQ(delegate_->asks.size(), 2u);
  EXPECT_TRUE(delegate_->asks[1].onMainThread);
  EXPECT_EQ(bridge->evaluateScript("typeof __marker"), "\"undefined\"") << "a fresh context";
  EXPECT_EQ(bridge->evaluateScript("__calls.map(c => c[2])"),
            R"([["Quenmoor",{"rootTag":1,"initialProps":{}}]])");
  const std::string line = R"([info] runApplication ["Quenmoor",{"rootTag":1,"initialProps":{}}])";
  const std::size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  // Searching again from just past the first match finds the second load's line.
  EXPECT_NE(log.find(line, first + line.size()), std::string::npos)
      << "runApplication is logged once per load:\n"
      << log;
}

// The exception must leave the delegate with neither a bridge nor a window.
TEST_F(AppDelegateTest, ExceptionFromTheQuestionPassesOutOfTheLaunch) {
  delegate_->duringQuestion = [](TestAppDelegate&) {
    NSException::raise(NSInternalInconsistencyException, "the updater has no bundle");
  };
  EXPECT_THROW(launch(), NSException);
  EXPECT_EQ(delegate_->bridge(), nullptr);
  EXPECT_EQ(delegate_->window(), nullptr);
}

// The base's own answers, and a launch that relies on them.
struct UnansweredCase {
  const char* name;
  std::function<void(RCTAppDelegate&)> ask;
  const char* question;
};

void PrintTo(const UnansweredCase& c, std::ostream* os) {
  *os << c.name;
}

class UnansweredQuestionTest : public testing::TestWithParam<UnansweredCase> {};

// The base must raise NSInternalInconsistencyException naming the question and telling the reader
// to subclass; in the launch case the first question reached is sourceURLForBridge, and no window
// is left behind.
TEST_P(UnansweredQuestionTest, BaseRaisesNamingTheQuestion) {
  NSAutoreleaseScope scope;
  // The base class is used directly here, since only it leaves the questions unanswered.
  auto base = makeRef<RCTAppDelegate>();
  base->setModuleName(NSString::make("Quenmoor").get());
  try {
    GetParam().ask(*base);
    FAIL() << "expected an exception";
  } catch (const NSException& e) {
    EXPECT_EQ(e.name(), NSInternalInconsistencyException);
    EXPECT_THAT(e.reason(), HasSubstr(GetParam().question));
    EXPECT_THAT(e.reason(), HasSubstr("subclass of RCTAppDelegate"));
  }
  EXPECT_EQ(base->window(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Questions, UnansweredQuestionTest,
    testing::Values(
        UnansweredCase{"SourceURL", [](RCTAppDelegate& d) { d.sourceURLForBridge(nullptr); },
                       "sourceURLForBridge"},
        UnansweredCase{"ConcurrentRoot", [](RCTAppDelegate& d) { d.concurrentRootEnabled(); },
                       "concurrentRootEnabled"},
        UnansweredCase{
            "LaunchOfTheBase",
            [](RCTAppDelegate& d) { d.applicationDidFinishLaunchingWithOptions(nullptr, nullptr); },
            "sourceURLForBridge"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
