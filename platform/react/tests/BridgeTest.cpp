/*
 * Tests RCTBridge and RCTRootView against a RecordingDelegate that answers bundle-location
 * questions from a script and records who asked and on which thread. One group checks the rule
 * that picks bundleURL across the first set-up and later reloads, including a location set by an
 * updater. Others check that every load, call or start failure comes out through RCTFatal as an
 * RCTFatalException with a readable reason, read through fatalReason, including the exact byte
 * where a bundle stops being UTF-8. The rest check threading of set-up and reload onto the main
 * run loop, root tags, currentBridge, the logging hook and evaluateScript. TearDown drains the
 * main loop so queued work runs while delegate_ still exists.
 */
#include "RecordingDelegate.h"

#include <React/RCTAssert.h>
#include <React/RCTBridge.h>
#include <React/RCTRootView.h>

#include <testing/TempDir.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::HasSubstr;

// The reason of the RCTFatalException that action raises; fails the test
// when it raises none or another.
template <class Action>
std::string fatalReason(Action&& action) {
  // A name mismatch is reported but the reason is still returned; when nothing is raised the empty
  // string also makes every later HasSubstr check fail. Exceptions that are not NSException pass
  // through.
  try {
    action();
  } catch (const NSException& e) {
    EXPECT_EQ(e.name(), RCTFatalExceptionName) << e.reason();
    return e.reason();
  }
  ADD_FAILURE() << "expected an RCTFatalException";
  return {};
}

class BridgeTest : public testing::Test {
 protected:
  void TearDown() override { NSRunLoop::drainMain(); }

  // Every question, at creation and at each reload, gets the same fixture.
  StrongRef<RCTBridge> makeBridge(const char* fixture = "app.jsbundle") {
    delegate_.answerAlways(fixtureURL(fixture).get());
    return makeRef<RCTBridge>(&delegate_, nullptr);
  }

  NSAutoreleaseScope scope_;
  // Declared after scope_, so it is destroyed before the scope ends.
  RecordingDelegate delegate_;
};

// The set-up rule, one set-up per answer: the first at creation, the others
// at reloads. The updater's location, when there is one, is set just before
// the last set-up.
struct SetUpCase {
  const char* name;
  std::vector<const char*> answers;  // fixture names; nullptr for no answer
  const char* updaterSets;
  const char* expectedFixture;  // bundleURL after the last set-up
};

// "app.jsbundle" spelled another way: equal to it as a URL, not as text.
constexpr const char* kAppSpelledOtherwise = "%61pp.jsbundle";

// A null name gives a null URL, standing for no answer. For the other spelling, rfind picks the
// file name rather than any "app" earlier in the path, and only its first three letters are
// replaced, so the text differs while the URL stays equal.
StrongRef<NSURL> answerURL(const char* name) {
  if (name == nullptr) return nullptr;
  if (std::string_view(name) == kAppSpelledOtherwise) {
    std::string text = fixtureURL("app.jsbundle")->absoluteString();
    text.replace(text.rfind("app.jsbundle"), 3, "%61pp");
    return NSURL::makeWithString(text);
  }
  return fixtureURL(name);
}

void PrintTo(const SetUpCase& c, std::ostream* os) {
  *os << c.name;
}

class SetUpRuleTest : public BridgeTest, public testing::WithParamInterface<SetUpCase> {};

// The first answer is taken at creation and each further one at a reload; an updater location is
// set just before the last reload. A new answer means one that differs from the previous answer:
// in BackToAnEarlierAnswer, app after other counts as new and wins; in EqualToTheUpdatersLocation
// the second app equals the first, so update.jsbundle stays; a null answer keeps whatever location
// is current.
TEST_P(SetUpRuleTest, TakesOnlyANewAnswerAsTheBundleLocation) {
  const SetUpCase& c = GetParam();
  std::vector<StrongRef<NSURL>> answers;
  for (const char* name : c.answers) answers.push_back(answerURL(name));
  delegate_.script(answers);

  auto bridge = makeRef<RCTBridge>(&delegate_, nullptr);
  for (std::size_t i = 1; i < c.answers.size(); ++i) {
    if (i + 1 == c.answers.size() && c.updaterSets != nullptr) {
      bridge->setBundleURL(fixtureURL(c.updaterSets).get());
    }
    bridge->reload();
    NSRunLoop::drainMain();
  }

  ASSERT_EQ(delegate_.asks.size(), c.answers.size());
  ASSERT_NE(bridge->bundleURL(), nullptr);
  EXPECT_EQ(bridge->bundleURL()->absoluteString(), fixtureURL(c.expectedFixture)->absoluteString());
  ASSERT_TRUE(bridge->isLoaded());
  // The part before the first dot, so update.jsbundle is expected to set __bundleName to "update".
  const std::string name(c.expectedFixture, std::string_view(c.expectedFixture).find('.'));
  EXPECT_EQ(bridge->evaluateScript("__bundleName"), "\"" + name + "\"")
      << "the bundle is loaded from bundleURL";
}

INSTANTIATE_TEST_SUITE_P(
    Rule, SetUpRuleTest,
    testing::Values(
        SetUpCase{"FirstAnswer", {"app.jsbundle"}, nullptr, "app.jsbundle"},
        SetUpCase{
            "SameAnswerAgain", {"app.jsbundle", kAppSpelledOtherwise}, nullptr, "app.jsbundle"},
        SetUpCase{"NewAnswer", {"app.jsbundle", "other.jsbundle"}, nullptr, "other.jsbundle"},
        SetUpCase{"BackToAnEarlierAnswer",
                  {"app.jsbundle", "other.jsbundle", "app.jsbundle"},
                  nullptr,
                  "app.jsbundle"},
        SetUpCase{"AbsentAfterAGoodOne", {"app.jsbundle", nullptr}, nullptr, "app.jsbundle"},
        SetUpCase{"EqualToTheUpdatersLocation",
                  {"app.jsbundle", "app.jsbundle"},
                  "update.jsbundle",
                  "update.jsbundle"},
        SetUpCase{"AbsentAfterTheUpdatersLocation",
                  {"app.jsbundle", nullptr},
                  "update.jsbundle",
                  "update.jsbundle"},
        SetUpCase{"NewAnswerOverTheUpdatersLocation",
                  {"app.jsbundle", "other.jsbundle"},
                  "update.jsbundle",
                  "other.jsbundle"}),
    [](const auto& param) { return std::string(param.param.name); });

// The failed bridge must not remain as currentBridge.
TEST_F(BridgeTest, AbsentAnswerAtLaunchFailsTheLoadWithNoBundleURL) {
  delegate_.script({nullptr});
  const std::string reason = fatalReason([&] { makeRef<RCTBridge>(&delegate_, nullptr); });
  EXPECT_THAT(reason, HasSubstr("no bundle URL"));
  EXPECT_EQ(delegate_.asks.size(), 1u);
  EXPECT_EQ(RCTBridge::currentBridge(), nullptr) << "a bridge that failed to set up is gone";
}

// Each load failure, with what its message must name.
struct LoadErrorCase {
  const char* name;
  const char* fixture;  // a fixture file name; nullptr to use url
  const char* url;
  std::vector<const char*> expected;
};

void PrintTo(const LoadErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadErrorTest : public BridgeTest, public testing::WithParamInterface<LoadErrorCase> {};

// Every listed fragment must appear in the one reason.
TEST_P(LoadErrorTest, FailsThroughRCTFatalWithAClearMessage) {
  const LoadErrorCase& c = GetParam();
  delegate_.answerAlways(c.fixture != nullptr ? fixtureURL(c.fixture).get()
                                              : NSURL::makeWithString(c.url).get());
  const std::string reason = fatalReason([&] { makeRef<RCTBridge>(&delegate_, nullptr); });
  for (const char* part : c.expected) EXPECT_THAT(reason, HasSubstr(part));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, LoadErrorTest,
    testing::Values(
        LoadErrorCase{"MissingFile",
                      "missing.jsbundle",
                      nullptr,
                      {"cannot read the bundle", "missing.jsbundle", "No such file or directory"}},
        LoadErrorCase{"Directory", "", nullptr, {"cannot read the bundle", "is a directory"}},
        LoadErrorCase{"WebAddress",
                      nullptr,
                      "https://example.com/main.jsbundle",
                      {"cannot load https://example.com/main.jsbundle", "only file bundles"}},
        LoadErrorCase{"SyntaxError",
                      "syntax_error.jsbundle",
                      nullptr,
                      {"error in the bundle at", "syntax_error.jsbundle:3: SyntaxError"}},
        LoadErrorCase{"TopLevelThrow",
                      "throws.jsbundle",
                      nullptr,
                      {"throws.jsbundle:2: Error: boom during load"}},
        LoadErrorCase{"ThrownValueWithoutLocation",
                      "throws_string.jsbundle",
                      nullptr,
                      {"throws_string.jsbundle: a plain string, no location"}},
        LoadErrorCase{"NoBatchedBridge",
                      "no_bridge.jsbundle",
                      nullptr,
                      {"no_bridge.jsbundle", "set up no batched bridge", "__fbBatchedBridge"}}),
    [](const auto& param) { return std::string(param.param.name); });

// "var ok = 1;\n" is 12 bytes and "var s = '" another 9, so the bad byte sits at offset 21.
TEST_F(BridgeTest, BundleThatIsNotUTF8IsRefusedNamingTheByte) {
  testing_support::TempDir dir;
  const auto path = dir.write("bad.jsbundle", "var ok = 1;\nvar s = '\xC3\x28';\n");
  delegate_.answerAlways(NSURL::makeFileURL(path.string()).get());
  const std::string reason = fatalReason([&] { makeRef<RCTBridge>(&delegate_, nullptr); });
  EXPECT_THAT(reason, HasSubstr("bad.jsbundle"));
  EXPECT_THAT(reason, HasSubstr("not UTF-8 at byte 21"));
}

// A bundle written at test time, and what loading it must say.
struct GeneratedBundleCase {
  const char* name;
  std::string text;
  std::vector<std::string> expected;
};

void PrintTo(const GeneratedBundleCase& c, std::ostream* os) {
  *os << c.name;
}

class GeneratedBundleErrorTest : public BridgeTest,
                                 public testing::WithParamInterface<GeneratedBundleCase> {};

TEST_P(GeneratedBundleErrorTest, FailsThroughRCTFatalWithAClearMessage) {
  const GeneratedBundleCase& c = GetParam();
  testing_support::TempDir dir;
  // Each case is written under the same file name, which every reason must contain.
  const auto path = dir.write("generated.jsbundle", c.text);
  delegate_.answerAlways(NSURL::makeFileURL(path.string()).get());
  const std::string reason = fatalReason([&] { makeRef<RCTBridge>(&delegate_, nullptr); });
  EXPECT_THAT(reason, HasSubstr("generated.jsbundle"));
  for (const std::string& part : c.expected) EXPECT_THAT(reason, HasSubstr(part));
}

// Past the first words, so that a check that skips ASCII a word at a time
// still stops at the right byte.
const std::string kLongAsciiLine = "// " + std::string(1000, 'x') + "\n";

// Empty and whitespace-only bundles load but set up no __fbBatchedBridge. NulByte gives the length
// 12 because a literal with an embedded NUL would otherwise stop at 10 characters. The offset 9 is
// the length of "var s = '", and 12 is that of "var s = 1;//". With a 1004-byte long line,
// BadByteAfterALongLine expects 1013 and the multibyte case 9 + 9 + 1004 = 1022.
INSTANTIATE_TEST_SUITE_P(
    Bundles, GeneratedBundleErrorTest,
    testing::Values(
        GeneratedBundleCase{"Empty", "", {"set up no batched bridge"}},
        GeneratedBundleCase{"OnlyWhitespace", " \n\t\n", {"set up no batched bridge"}},
        GeneratedBundleCase{"NulByte",
                            std::string("var a = 1;\0\n", 12),
                            {"error in the bundle at", "SyntaxError"}},
        GeneratedBundleCase{"LoneContinuationByte", "var s = '\x80';", {"not UTF-8 at byte 9"}},
        GeneratedBundleCase{"OverlongForm", "var s = '\xC0\xAF';", {"not UTF-8 at byte 9"}},
        GeneratedBundleCase{"Surrogate", "var s = '\xED\xA0\x80';", {"not UTF-8 at byte 9"}},
        GeneratedBundleCase{"PastUnicode", "var s = '\xF4\x90\x80\x80';", {"not UTF-8 at byte 9"}},
        GeneratedBundleCase{"ByteFF", "var s = '\xFF';", {"not UTF-8 at byte 9"}},
        GeneratedBundleCase{
            "SequenceCutShortAtTheEnd", "var s = 1;//\xE2\x82", {"not UTF-8 at byte 12"}},
        GeneratedBundleCase{"BadByteAfterALongLine",
                            kLongAsciiLine + "var s = '\xC3\x28';",
                            {"not UTF-8 at byte " + std::to_string(kLongAsciiLine.size() + 9)}},
        GeneratedBundleCase{
            "BadByteAfterGoodMultibyteText",
            "var s = '\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" + kLongAsciiLine + "\xC3';",
            {"not UTF-8 at byte " + std::to_string(9 + 9 + kLongAsciiLine.size())}}),
    [](const auto& param) { return std::string(param.param.name); });

// About 64 MB, written at test time rather than kept in the tree.
TEST_F(BridgeTest, HugeBundleLoadsAndABadByteAtItsVeryEndIsNamed) {
  // The first file hides 64 MiB of spaces in a comment and must still load; the second ends in a
  // lone byte at offset app.size() + 2 for "//" + padding.size(), the very last one.
  testing_support::TempDir dir;
  const std::string app =
      "globalThis.__bundleName = 'huge';\n"
      "globalThis.__fbBatchedBridge = { callFunctionReturnFlushedQueue: "
      "function () { return null; } };\n";
  const std::string padding(64 * 1024 * 1024, ' ');
  const auto good = dir.write("huge.jsbundle", app + "/*" + padding + "*/\n");
  delegate_.answerAlways(NSURL::makeFileURL(good.string()).get());
  auto bridge = makeRef<RCTBridge>(&delegate_, nullptr);
  EXPECT_TRUE(bridge->isLoaded());
  EXPECT_EQ(bridge->evaluateScript("__bundleName"), "\"huge\"");
  // Releases the first bridge before the second is made.
  bridge.reset();

  // The whole file is checked: a bad byte at its very end is found and named.
  const auto bad = dir.write("huge_bad.jsbundle", app + "//" + padding + "\xC3");
  delegate_.answerAlways(NSURL::makeFileURL(bad.string()).get());
  const std::string reason = fatalReason([&] { makeRef<RCTBridge>(&delegate_, nullptr); });
  EXPECT_THAT(reason, HasSubstr("huge_bad.jsbundle: not UTF-8 at byte " +
                                std::to_string(app.size() + 2 + padding.size())));
}

// A reload from another thread must only queue: the delegate is asked again only once the main
// loop is drained, on the main thread, for the same bridge, in a context without the earlier
// marker.
TEST_F(BridgeTest, ReloadAsksAgainOnTheMainThreadInAFreshContext) {
  auto bridge = makeBridge();
  bridge->evaluateScript("globalThis.__marker = 1");

  std::thread([&] { bridge->reload(); }).join();
  EXPECT_EQ(delegate_.asks.size(), 1u) << "the reload is queued, not run at once";
  NSRunLoop::drainMain();

  ASSERT_EQ(delegate_.asks.size(), 2u);
  EXPECT_TRUE(delegate_.asks[1].onMainThread);
  EXPECT_EQ(delegate_.asks[1].bridge, bridge.get());
  EXPECT_TRUE(bridge->isLoaded());
  EXPECT_EQ(bridge->evaluateScript("typeof __marker"), "\"undefined\"");
}

// The maker blocks in the constructor until the main thread runs the set-up, so the main thread
// must keep draining or both wait forever; made is atomic because one thread writes it while the
// other reads it.
TEST_F(BridgeTest, FirstSetUpAsksOnTheMainThreadWhenMadeElsewhere) {
  delegate_.answerAlways(fixtureURL("app.jsbundle").get());
  StrongRef<RCTBridge> bridge;
  std::atomic<bool> made{false};
  std::thread maker([&] {
    NSAutoreleaseScope scope;
    bridge = makeRef<RCTBridge>(&delegate_, nullptr);
    made = true;
  });
  // The maker waits for the main thread to run the set-up.
  while (!made) NSRunLoop::drainMain();
  maker.join();
  ASSERT_EQ(delegate_.asks.size(), 1u);
  EXPECT_TRUE(delegate_.asks[0].onMainThread);
  EXPECT_TRUE(bridge->isLoaded());
}

// The queued reload must find the bridge gone and ask nothing.
TEST_F(BridgeTest, QueuedReloadOfABridgeThatIsGoneDoesNothing) {
  auto bridge = makeBridge();
  bridge->reload();
  bridge.reset();
  NSRunLoop::drainMain();
  EXPECT_EQ(delegate_.asks.size(), 1u);
}

// The bridge must hand back the same options object and the same delegate pointer it was given.
TEST_F(BridgeTest, KeepsTheLaunchOptionsAndNotItsDelegate) {
  auto options = makeRef<NSMutableDictionary>();
  options->setObjectForKey(NSString::make("value").get(), "key");
  delegate_.answerAlways(fixtureURL("app.jsbundle").get());
  auto bridge = makeRef<RCTBridge>(&delegate_, options.get());
  EXPECT_EQ(bridge->launchOptions(), options.get());
  EXPECT_EQ(bridge->delegate(), &delegate_);
}

// Releasing an older bridge leaves the newest current; releasing the newest leaves none.
TEST_F(BridgeTest, CurrentBridgeIsTheLatestLiveOne) {
  auto first = makeBridge();
  EXPECT_EQ(RCTBridge::currentBridge(), first.get());
  auto second = makeBridge();
  EXPECT_EQ(RCTBridge::currentBridge(), second.get());
  first.reset();
  EXPECT_EQ(RCTBridge::currentBridge(), second.get());
  second.reset();
  EXPECT_EQ(RCTBridge::currentBridge(), nullptr);
}

// Tags go up by ten per view: 1, 11, 21. The dropped view's destructor unregisters it, so the
// fresh context after the reload runs only First and Third.
TEST_F(BridgeTest, RootViewsGetTagsOneElevenTwentyOneAndRunAgainAfterReload) {
  auto bridge = makeBridge();
  auto first = makeRef<RCTRootView>(bridge.get(), NSString::make("First").get(), nullptr);
  auto second = makeRef<RCTRootView>(bridge.get(), NSString::make("Second").get(), nullptr);
  auto third = makeRef<RCTRootView>(bridge.get(), NSString::make("Third").get(), nullptr);
  EXPECT_EQ(first->reactTag(), 1);
  EXPECT_EQ(second->reactTag(), 11);
  EXPECT_EQ(third->reactTag(), 21);
  EXPECT_EQ(bridge->evaluateScript("__calls.map(c => c[2][1].rootTag)"), "[1,11,21]");

  second.reset();
  bridge->reload();
  NSRunLoop::drainMain();
  EXPECT_EQ(bridge->evaluateScript("__calls.map(c => c[2][0])"), R"(["First","Third"])")
      << "a dropped view is no longer run";
}

// Both checks fail before anything reaches JavaScript, so no call is recorded.
TEST_F(BridgeTest, RootViewRefusesMissingArguments) {
  auto bridge = makeBridge();
  EXPECT_THROW(makeRef<RCTRootView>(nullptr, NSString::make("App").get(), nullptr), NSException);
  try {
    makeRef<RCTRootView>(bridge.get(), nullptr, nullptr);
    FAIL() << "expected an exception";
  } catch (const NSException& e) {
    EXPECT_EQ(e.name(), NSInvalidArgumentException);
    EXPECT_THAT(e.reason(), HasSubstr("module"));
  }
  EXPECT_EQ(bridge->evaluateScript("__calls.length"), "0");
}

// A UIColor has no JSON form, so the start fails with the path $.colour; the constructor's catch
// unregisters the view, so the reload runs nothing for it.
TEST_F(BridgeTest, RootViewWhoseStartFailsIsLeftOutOfLaterRuns) {
  auto bridge = makeBridge();
  auto props = makeRef<NSMutableDictionary>();
  props->setObjectForKey(UIColor::whiteColor(), "colour");
  const std::string reason = fatalReason(
      [&] { makeRef<RCTRootView>(bridge.get(), NSString::make("App").get(), props.get()); });
  EXPECT_THAT(reason, HasSubstr("cannot run App: its initial properties have no JSON form"));
  EXPECT_THAT(reason, HasSubstr("$.colour"));

  bridge->reload();
  NSRunLoop::drainMain();
  EXPECT_TRUE(bridge->isLoaded());
  EXPECT_EQ(bridge->evaluateScript("__calls.length"), "0");
}

// Level 1 is logged as info and 2 as warn; the JavaScript string holds a real newline, and the
// hook must write it as backslash n so each message stays on one line.
TEST_F(BridgeTest, LoggingHookWritesOneLineToStderr) {
  auto bridge = makeBridge();
  testing::internal::CaptureStderr();
  bridge->evaluateScript("nativeLoggingHook('hello from the bundle', 1)");
  bridge->evaluateScript("nativeLoggingHook('two\\nlines', 2)");
  const std::string output = testing::internal::GetCapturedStderr();
  EXPECT_EQ(output, "[info] hello from the bundle\n[warn] two\\nlines\n");
}

TEST_F(BridgeTest, EvaluateScriptAnswersJSONAndRaisesOnAThrow) {
  auto bridge = makeBridge();
  EXPECT_EQ(bridge->evaluateScript("({a: [1, 'b', null]})"), R"({"a":[1,"b",null]})");
  EXPECT_EQ(bridge->evaluateScript("undefined"), "undefined");
  try {
    bridge->evaluateScript("\n\nthrow new TypeError('bad thing')", "probe.js");
    FAIL() << "expected an exception";
  } catch (const NSException& e) {
    EXPECT_THAT(e.reason(), HasSubstr("probe.js:3: TypeError: bad thing"));
  }
}

// Four failures, each expected through RCTFatal: a throwing callFunctionReturnFlushedQueue named
// with its location, JSON arguments that are not a list, a deleted __fbBatchedBridge, and a list
// holding a value with no JSON form.
TEST_F(BridgeTest, CallErrorsGoThroughRCTFatal) {
  auto bridge = makeBridge();
  auto args = makeRef<NSArray>();

  bridge->evaluateScript(
      "__fbBatchedBridge.callFunctionReturnFlushedQueue = function () {\n"
      "  throw new Error('refused');\n};",
      "patch.js");
  std::string reason =
      fatalReason([&] { bridge->enqueueJSCall("AppRegistry", "run", args.get()); });
  EXPECT_THAT(reason, HasSubstr("AppRegistry.run failed at patch.js:2: Error: refused"));

  reason = fatalReason(
      [&] { bridge->enqueueJSCallWithJSONArguments("AppRegistry", "run", R"({"not":"a list"})"); });
  EXPECT_THAT(reason, HasSubstr("the arguments are not a JSON array"));

  bridge->evaluateScript("delete globalThis.__fbBatchedBridge");
  reason = fatalReason([&] { bridge->enqueueJSCall("AppRegistry", "run", args.get()); });
  EXPECT_THAT(reason, HasSubstr("no longer has __fbBatchedBridge"));

  auto notJSON = makeRef<NSArray>(std::initializer_list<NSObject*>{UIColor::whiteColor()});
  reason = fatalReason([&] { bridge->enqueueJSCall("AppRegistry", "run", notJSON.get()); });
  EXPECT_THAT(reason, HasSubstr("has no JSON form"));
}

// The second answer points at a bundle without a batched bridge, so the queued reload fails when
// drained and leaves the bridge unloaded, where later calls are refused.
TEST_F(BridgeTest, FailedReloadLeavesTheBridgeUnloaded) {
  delegate_.script({fixtureURL("app.jsbundle"), fixtureURL("no_bridge.jsbundle")});
  auto bridge = makeRef<RCTBridge>(&delegate_, nullptr);
  bridge->reload();
  const std::string reason = fatalReason([] { NSRunLoop::drainMain(); });
  EXPECT_THAT(reason, HasSubstr("set up no batched bridge"));
  EXPECT_FALSE(bridge->isLoaded());
  auto args = makeRef<NSArray>();
  EXPECT_THAT(
      fatalReason([&] { bridge->enqueueJSCall("AppRegistry", "runApplication", args.get()); }),
      HasSubstr("no bundle is loaded"));
}

TEST(RCTFatalTest, RaisesRCTFatalExceptionWithTheErrorsDescription) {
  auto error = NSError::make(std::string(RCTErrorDomain), 3, "something broke");
  try {
    RCTFatal(error.get());
  } catch (const NSException& e) {
    EXPECT_EQ(e.name(), "RCTFatalException");
    EXPECT_EQ(e.reason(), "something broke");
  }
}

// RCTAppDelegate can be made without arguments, while RCTBridge and RCTRootView cannot;
// RCTRootView must still be registered as a UIView subclass.
TEST(ReactClassesTest, AreRegisteredByName) {
  Class appDelegate = objc_lookUpClass("RCTAppDelegate");
  ASSERT_NE(appDelegate, nullptr);
  EXPECT_TRUE(class_isSubclassOf(appDelegate, class_of<UIResponder>()));
  EXPECT_TRUE(class_createInstance(appDelegate));
  for (const char* name : {"RCTBridge", "RCTRootView"}) {
    Class cls = objc_lookUpClass(name);
    ASSERT_NE(cls, nullptr) << name;
    EXPECT_FALSE(class_createInstance(cls)) << name << " needs arguments";
  }
  EXPECT_TRUE(class_isSubclassOf(objc_lookUpClass("RCTRootView"), class_of<UIView>()));
}

}  // namespace
