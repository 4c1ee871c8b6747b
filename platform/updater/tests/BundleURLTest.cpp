/*
 * Checks what CodePush::bundleURL() answers for many states of the update store, and where the
 * store lies. Each StateCase starts from a valid record for update v1, installed for version 1.2.0
 * build 7, derives the record's text from it, and may alter the filesystem. The update's bundle
 * must then be answered only when everything holds, and otherwise the shipped bundle with one log
 * line giving the reason. Further tests cover an install between two calls and a missing shipped
 * bundle. Store locations are derived from XDG_DATA_HOME, HOME and the bundle identifier.
 */
#include <React/RCTAssert.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <cctype>

#include "UpdaterFixture.h"

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;

namespace updater_test {
namespace {

// What else a state needs besides its record.
enum class Prepare { kNothing, kRemoveBundle, kEscapingSymlink, kRecordIsFolder, kRecordIsAPipe };

// record receives a copy of the valid record and returns the text to write; prepare then changes
// the disk.
struct StateCase {
  const char* name;
  // The record's text, made from a valid one for this build; nullopt: no file.
  std::optional<std::string> (*record)(json valid);
  Prepare prepare;
  bool answersUpdate;
  // A part of the one log line; null when nothing is logged.
  const char* log;
};

// valid is taken by value, so each call returns a changed copy, and nesting two calls stacks two
// changes.
json with(json valid, const char* key, json value) {
  valid["current"][key] = std::move(value);
  return valid;
}

const StateCase kStates[] = {
    {"NoRecord", [](json) -> std::optional<std::string> { return std::nullopt; }, Prepare::kNothing,
     false, nullptr},
    {"ValidForThisBuild", [](json valid) -> std::optional<std::string> { return valid.dump(); },
     Prepare::kNothing, true, nullptr},
    {"NoCurrentUpdate",
     [](json valid) -> std::optional<std::string> {
       valid["current"] = nullptr;
       return valid.dump();
     },
     Prepare::kNothing, false, nullptr},
    {"AnotherVersion",
     [](json valid) -> std::optional<std::string> {
       return with(valid, "appVersion", "1.1.0").dump();
     },
     Prepare::kNothing, false,
     "update 'v1' was installed for version 1.1.0 (build 7), this app is version 1.2.0 (build 7)"},
    {"AnotherBuild",
     [](json valid) -> std::optional<std::string> {
       return with(valid, "buildNumber", "6").dump();
     },
     Prepare::kNothing, false, "installed for version 1.2.0 (build 6)"},
    {"LabelCannotSplitTheLogLine",
     [](json valid) -> std::optional<std::string> {
       // The build is 6, so the update is refused and its label is logged; the expected text shows
       // the newline as '?', so the label cannot begin a second line.
       return with(with(valid, "label", "v1\n[CodePush] forged"), "buildNumber", "6").dump();
     },
     Prepare::kNothing, false, "update 'v1?[CodePush] forged' was installed"},
    {"BundleFileGone", [](json valid) -> std::optional<std::string> { return valid.dump(); },
     Prepare::kRemoveBundle, false, "the bundle of update 'v1' is missing"},
    {"Malformed",
     [](json) -> std::optional<std::string> { return R"({"format": 1, "current": nul})"; },
     Prepare::kNothing, false, "is not valid JSON"},
    {"Truncated",
     [](json valid) -> std::optional<std::string> {
       // dump(2) pretty-prints; half of that text ends inside the object.
       const std::string text = valid.dump(2);
       return text.substr(0, text.size() / 2);
     },
     Prepare::kNothing, false, "is not valid JSON"},
    {"Empty", [](json) -> std::optional<std::string> { return ""; }, Prepare::kNothing, false,
     "is unusable: it is empty"},
    {"FieldMissing",
     [](json valid) -> std::optional<std::string> {
       valid["current"].erase("label");
       return valid.dump();
     },
     Prepare::kNothing, false, "current.\"label\" is missing"},
    {"HashThatIsAPath",
     [](json valid) -> std::optional<std::string> {
       // Path-like text in the hash is refused by the hex check alone.
       return with(valid, "hash", "../../../outside").dump();
     },
     Prepare::kNothing, false, "current.\"hash\" is not 64 lower-case hex digits"},
    {"UnknownFormat",
     [](json valid) -> std::optional<std::string> {
       valid["format"] = 2;
       return valid.dump();
     },
     Prepare::kNothing, false, "\"format\" is 2, not 1"},
    {"PathEscapesItsFolder",
     [](json valid) -> std::optional<std::string> {
       // Enough ".." steps to climb past the root from any depth of store.
       return with(valid, "bundlePath", "../../../../../../../../etc/passwd").dump();
     },
     Prepare::kNothing, false,
     "the bundle path '../../../../../../../../etc/passwd' of update 'v1' leads outside its "
     "package folder"},
    {"AbsolutePath",
     [](json valid) -> std::optional<std::string> {
       return with(valid, "bundlePath", "/etc/passwd").dump();
     },
     Prepare::kNothing, false, "leads outside its package folder"},
    {"SymlinkEscapesItsFolder",
     [](json valid) -> std::optional<std::string> {
       // prepare makes escape.jsbundle a symlink to a copy of the bundle in the data folder,
       // outside the package.
       return with(valid, "bundlePath", "escape.jsbundle").dump();
     },
     Prepare::kEscapingSymlink, false, "leads outside its package folder"},
    {"NotAnObject", [](json) -> std::optional<std::string> { return "[1, 2]"; }, Prepare::kNothing,
     false, "is unusable: it is not a JSON object"},
    {"DeeplyNested",
     [](json) -> std::optional<std::string> {
       // 30000 levels of nesting; the expected message is the not-an-object one, so the nested
       // array is expected to parse in full and then be refused for its type.
       return std::string(30000, '[') + std::string(30000, ']');
     },
     Prepare::kNothing, false, "is unusable: it is not a JSON object"},
    {"FormatMissing",
     [](json valid) -> std::optional<std::string> {
       valid.erase("format");
       return valid.dump();
     },
     Prepare::kNothing, false, "\"format\" is missing"},
    {"FormatThatIsAString",
     [](json valid) -> std::optional<std::string> {
       // The string "1" is not the integer 1.
       valid["format"] = "1";
       return valid.dump();
     },
     Prepare::kNothing, false, "\"format\" is \"1\", not 1"},
    {"CurrentMissing",
     [](json valid) -> std::optional<std::string> {
       valid.erase("current");
       return valid.dump();
     },
     Prepare::kNothing, false, "\"current\" is missing"},
    {"CurrentThatIsAString",
     [](json valid) -> std::optional<std::string> {
       valid["current"] = "v1";
       return valid.dump();
     },
     Prepare::kNothing, false, "\"current\" is not an object or null"},
    {"CurrentThatIsAList",
     [](json valid) -> std::optional<std::string> {
       // An object wrapped in a list is still refused.
       valid["current"] = json::array({valid["current"]});
       return valid.dump();
     },
     Prepare::kNothing, false, "\"current\" is not an object or null"},
    {"PreviousMissing",
     [](json valid) -> std::optional<std::string> {
       valid.erase("previous");
       return valid.dump();
     },
     Prepare::kNothing, false, "\"previous\" is missing"},
    {"PreviousMalformed",
     [](json valid) -> std::optional<std::string> {
       // previous is checked even when current is valid, so one bad entry refuses the whole
       // record.
       valid["previous"] = {{"label", "v0"}};
       return valid.dump();
     },
     Prepare::kNothing, false, "previous.\"hash\" is missing"},
    {"LabelThatIsANumber",
     [](json valid) -> std::optional<std::string> { return with(valid, "label", 7).dump(); },
     Prepare::kNothing, false, "current.\"label\" is not a string"},
    {"LabelEmpty",
     [](json valid) -> std::optional<std::string> { return with(valid, "label", "").dump(); },
     Prepare::kNothing, false, "current.\"label\" is empty"},
    {"HashInUpperCase",
     [](json valid) -> std::optional<std::string> {
       // Valid hex in upper case is refused in a record; only manifests are lower-cased on parse.
       std::string hash = valid["current"]["hash"];
       for (char& c : hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       return with(valid, "hash", hash).dump();
     },
     Prepare::kNothing, false, "current.\"hash\" is not 64 lower-case hex digits"},
    {"AppVersionNull",
     [](json valid) -> std::optional<std::string> {
       return with(valid, "appVersion", nullptr).dump();
     },
     Prepare::kNothing, false, "current.\"appVersion\" is not a string"},
    {"BuildNumberThatIsANumber",
     [](json valid) -> std::optional<std::string> { return with(valid, "buildNumber", 7).dump(); },
     Prepare::kNothing, false, "current.\"buildNumber\" is not a string"},
    {"BundlePathEmpty",
     [](json valid) -> std::optional<std::string> { return with(valid, "bundlePath", "").dump(); },
     Prepare::kNothing, false, "current.\"bundlePath\" is empty"},
    {"BundlePathWithANulCharacter",
     [](json valid)
         -> std::
             optional<std::string> {
               // 18 bytes keeps what follows the NUL: 13 for main.jsbundle, 1 for the NUL, 4 for
               // .map; dump() escapes the NUL, so parsing succeeds and requirePath must catch it.
               return with(valid, "bundlePath", std::string("main.jsbundle\0.map", 18)).dump();
             },
     Prepare::kNothing, false, "current.\"bundlePath\" holds a NUL character"},
    {"RawNulByte",
     [](json valid) -> std::
                        optional<std::string> {
                          std::string text = valid.dump();
                          // The quote's position plus 2 falls between 'v' and '1', so a raw NUL
                          // lands inside a JSON string, which is invalid JSON.
                          text.insert(text.find("\"v1\"") + 2, 1, '\0');
                          return text;
                        },
     Prepare::kNothing, false, "is not valid JSON"},
    {"NotUTF8",
     [](json valid) -> std::
                        optional<std::string> {
                          std::string text = valid.dump();
                          // The two bytes go inside the label string at the same place as above.
                          text.insert(text.find("\"v1\"") + 2, "\xC3\x28");
                          return text;
                        },
     Prepare::kNothing, false, "is not valid JSON"},
    {"LargerThanTheCap",
     [](json valid)
         -> std::optional<std::string> { return valid.dump() + std::string(64 * 1024, ' '); },
     Prepare::kNothing, false, "is larger than 65536 bytes"},
    {"RecordIsAFolder", [](json) -> std::optional<std::string> { return std::nullopt; },
     Prepare::kRecordIsFolder, false, "record.json is not a regular file"},
    {"RecordIsAPipe", [](json) -> std::optional<std::string> { return std::nullopt; },
     Prepare::kRecordIsAPipe, false, "record.json is not a regular file"},
};

class BundleURLStateTest : public UpdaterTest, public testing::WithParamInterface<StateCase> {};

TEST_P(BundleURLStateTest, AnswersTheUpdateOnlyWhenItsRecordHoldsAndSaysWhyOtherwise) {
  const StateCase& state = GetParam();
  const std::string update = bundleSource("update-1");
  const std::string hash = sha256Hex(update);
  // The package folder is named by the bundle's SHA-256, and its bundle is main.jsbundle.
  const fs::path package = store() / "packages" / hash;
  fs::create_directories(package);
  // data_.write takes a path relative to the test's data folder.
  data_.write((package / "main.jsbundle").lexically_relative(data_.path()).string(), update);
  const json valid = {{"format", 1},
                      {"current",
                       {{"label", "v1"},
                        {"hash", hash},
                        {"appVersion", "1.2.0"},
                        {"buildNumber", "7"},
                        {"bundlePath", "main.jsbundle"}}},
                      {"previous", nullptr}};
  // nullopt writes no record file.
  if (const auto text = state.record(valid)) {
    data_.write(recordFile().lexically_relative(data_.path()).string(), *text);
  }
  switch (state.prepare) {
    case Prepare::kNothing:
      break;
    case Prepare::kRemoveBundle:
      fs::remove(package / "main.jsbundle");
      break;
    case Prepare::kEscapingSymlink:
      fs::create_symlink(data_.write("outside.jsbundle", update), package / "escape.jsbundle");
      break;
    case Prepare::kRecordIsFolder:
      // A folder made at the record's path stands where the file should be.
      fs::create_directories(recordFile());
      break;
    case Prepare::kRecordIsAPipe:
      // A FIFO is not a regular file, and the case expects the record to be refused on that
      // ground.
      ASSERT_EQ(::mkfifo(recordFile().c_str(), 0600), 0);
      break;
  }

  testing::internal::CaptureStderr();
  NSURL* url = CodePush::bundleURL();
  const std::string log = testing::internal::GetCapturedStderr();

  ASSERT_NE(url, nullptr);
  EXPECT_TRUE(url->isFileURL());
  EXPECT_EQ(
      url->path(),
      (state.answersUpdate ? fs::canonical(package / "main.jsbundle") : shippedBundle()).string());
  if (state.log == nullptr) {
    EXPECT_EQ(log, "");
  } else {
    EXPECT_TRUE(isOneLogLine(log, state.log));
    // Every refusal also says that the shipped bundle is used.
    EXPECT_THAT(log, HasSubstr("using the shipped bundle"));
  }
}

INSTANTIATE_TEST_SUITE_P(States, BundleURLStateTest, testing::ValuesIn(kStates),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(UpdaterTest, AnUpdateInstalledBetweenTwoCallsChangesTheSecondAnswer) {
  // The first call, made before any install, answers the shipped bundle; the second must not reuse
  // that answer.
  EXPECT_EQ(CodePush::bundleURL()->path(), shippedBundle().string());

  CodePush::install(makePackage("v1").string());

  testing::internal::CaptureStderr();
  NSURL* second = CodePush::bundleURL();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(second->path(), installedBundle(bundleSource("update-1")).string());
}

TEST_F(UpdaterTest, MissingShippedBundleWithNothingInstalledIsFatalNamingMainJsbundle) {
  fs::remove(shippedBundle());
  try {
    CodePush::bundleURL();
    FAIL() << "no fatal error";
  } catch (const NSException& error) {
    EXPECT_EQ(error.name(), RCTFatalExceptionName);
    EXPECT_THAT(error.reason(), HasSubstr("main.jsbundle is missing"));
    // The reason must also name the app folder where the bundle was looked for.
    EXPECT_THAT(error.reason(), HasSubstr(app_.path().string()));
  }
}

TEST_F(UpdaterTest, AnInstalledUpdateRunsEvenWithoutAShippedBundle) {
  CodePush::install(makePackage("v1").string());
  // The shipped bundle is removed after the install, so only the update remains to be answered.
  fs::remove(shippedBundle());
  EXPECT_EQ(CodePush::bundleURL()->path(), installedBundle(bundleSource("update-1")).string());
}

// Where the store is, from the environment and the bundle identifier.
struct LocationCase {
  // Each field left as nullopt is unset or absent for the case.
  const char* name;
  std::optional<std::string> dataHome;  // relative to the test's folder unless it starts with "="
  std::optional<std::string> home;
  std::optional<std::string> identifier;
  // Relative to the test's folder; empty: no store, and why.
  std::string store;
  const char* why;
};

// Paths are relative to the test's folder; the identifier is appended to the data folder, followed
// by CodePush.
const LocationCase kLocations[] = {
    {"DataHome", "data", "home", kIdentifier, "data/org.example.quenmoor/CodePush", nullptr},
    {"HomeWhenDataHomeIsUnset", std::nullopt, "home", kIdentifier,
     "home/.local/share/org.example.quenmoor/CodePush", nullptr},
    {"HomeWhenDataHomeIsRelative", "=relative/data", "home", kIdentifier,
     "home/.local/share/org.example.quenmoor/CodePush", nullptr},
    {"NeitherSet", std::nullopt, std::nullopt, kIdentifier, "",
     "neither XDG_DATA_HOME nor HOME names an absolute folder"},
    {"NoIdentifier", "data", "home", std::nullopt, "",
     "the main bundle's Info.plist names no CFBundleIdentifier"},
    {"IdentifierThatClimbsOut", "data", "home", "..", "",
     "the bundle identifier '..' cannot name a folder"},
};

class StoreLocationTest : public UpdaterTest, public testing::WithParamInterface<LocationCase> {};

TEST_P(StoreLocationTest, FollowsTheDataFolderRulesOrHasNoStore) {
  const LocationCase& location = GetParam();
  // "=relative/data" yields "relative/data", left relative, which the store rules refuse before
  // falling back to HOME.
  const auto absolute = [&](const std::string& value) {
    return value.starts_with("=") ? value.substr(1) : (data_.path() / value).string();
  };
  // Both branches are void calls, so the conditional only chooses which one runs.
  location.dataHome ? dataHome_.set(absolute(*location.dataHome)) : dataHome_.unset();
  location.home ? home_.set(absolute(*location.home)) : home_.unset();
  writeInfoPlist(location.identifier);

  if (location.why == nullptr) {
    EXPECT_EQ(CodePush::storePath(), absolute(location.store));
    EXPECT_EQ(CodePush::recordPath(), absolute(location.store) + "/record.json");
    CodePush::install(makePackage("v1").string());
    // The record appears at the expected place, so install writes where storePath() points.
    EXPECT_TRUE(fs::exists(absolute(location.store) + "/record.json"));
    return;
  }
  // Without a store, both paths are empty strings.
  EXPECT_EQ(CodePush::storePath(), "");
  EXPECT_EQ(CodePush::recordPath(), "");

  testing::internal::CaptureStderr();
  NSURL* url = CodePush::bundleURL();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(url->path(), shippedBundle().string());
  EXPECT_TRUE(isOneLogLine(log, std::string("no update store: ") + location.why));

  // install refuses with NSInternalInconsistencyException carrying the same reason that was
  // logged.
  try {
    CodePush::install(makePackage("v1").string());
    FAIL() << "installed without a store";
  } catch (const NSException& error) {
    EXPECT_EQ(error.name(), NSInternalInconsistencyException);
    EXPECT_THAT(error.reason(), HasSubstr(location.why));
  }
}

INSTANTIATE_TEST_SUITE_P(Locations, StoreLocationTest, testing::ValuesIn(kLocations),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace updater_test
