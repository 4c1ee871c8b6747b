// bundleURL() keeps its last answer: these show that the answer still follows
// the disk, the environment and the app's build from one call to the next.

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <thread>
#include <vector>

#include "UpdaterFixture.h"

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;

namespace updater_test {
namespace {

// Which bundle a call must answer; expected() turns each value into a path.
enum class Answer { kShipped, kUpdate1, kUpdate2 };

class BundleURLChangeTest;

// One scenario: before sets up a state, the first bundleURL() call must answer first and log
// nothing, then change runs and two more calls must answer second.
struct ChangeCase {
  const char* name;
  void (*before)(BundleURLChangeTest&);
  void (*change)(BundleURLChangeTest&);
  Answer first;
  Answer second;
  // A part of the one line each call after the change says; null: none.
  const char* log;
};

// googletest prints a parameter through PrintTo when a case fails; printing the name replaces a
// dump of the struct's raw bytes.
void PrintTo(const ChangeCase& change, std::ostream* out) {
  *out << change.name;
}

class BundleURLChangeTest : public UpdaterTest, public testing::WithParamInterface<ChangeCase> {
 public:
  // Two different sources, so the two updates install to different bundle paths.
  const std::string one = bundleSource("update-1");
  const std::string two = bundleSource("update-2");

  void install1() { CodePush::install(makePackage("v1", update("v1", one)).string()); }
  void install2() { CodePush::install(makePackage("v2", update("v2", two)).string()); }

  fs::path bundle1() const { return installedBundle(one); }
  fs::path package1() const { return bundle1().parent_path(); }
  fs::path record() const { return recordFile(); }
  // A path in the test's data folder, outside the store, so moved files and symlinks land beyond
  // any package folder.
  fs::path outside(const std::string& name) const { return data_.path() / name; }
  // Pointing dataHome_ elsewhere changes where the store is looked for, so the old record is no
  // longer found.
  void moveDataHome() const { dataHome_.set(outside("elsewhere").string()); }
  // The app's build changes to 8, so an update installed before the call was recorded for a
  // different build than the app now reports.
  void upgradeApp() { writeInfoPlist(kIdentifier, "1.2.0", "8"); }

  // An empty string stands for no record file.
  std::string recordText() const { return readFile(recordFile()).value_or(""); }
  json recordJson() const { return json::parse(recordText()); }

  // As a person or another tool might: a new file renamed over the record.
  void replaceRecord(const std::string& text) const {
    // A file written in the store and then renamed over the record gives the record path a new
    // inode.
    const fs::path temporary = store() / "hand-written.json";
    std::ofstream(temporary, std::ios::binary | std::ios::trunc) << text;
    fs::rename(temporary, recordFile());
  }

  // Truncated and rewritten: same inode; the size is checked by the caller.
  void editRecordInPlace(const std::string& text) const {
    // ASSERT_* in a void helper returns only from the helper; the test body checks
    // HasFatalFailure() afterwards.
    struct stat before {};
    ASSERT_EQ(::stat(recordFile().c_str(), &before), 0);
    std::ofstream(recordFile(), std::ios::binary | std::ios::trunc) << text;
    struct stat after {};
    ASSERT_EQ(::stat(recordFile().c_str(), &after), 0);
    // The same inode proves the edit truncated the file rather than replacing it, so only the
    // file's contents tell the change.
    ASSERT_EQ(after.st_ino, before.st_ino);
  }

  std::string expected(Answer answer) const {
    switch (answer) {
      case Answer::kShipped:
        return shippedBundle().string();
      case Answer::kUpdate1:
        return installedBundle(one).string();
      case Answer::kUpdate2:
        return installedBundle(two).string();
    }
    return {};
  }
};

// The record's text with the current update's build changed, same length.
std::string forBuild6(const json& record) {
  // "7" becomes "6", one character for another, and dump(2) with the trailing newline matches the
  // format the record is written in, so the text keeps its size.
  json changed = record;
  changed["current"]["buildNumber"] = "6";
  return changed.dump(2) + "\n";
}

const ChangeCase kChanges[] = {
    {"UpdateInstalled", [](BundleURLChangeTest&) {}, [](BundleURLChangeTest& t) { t.install1(); },
     Answer::kShipped, Answer::kUpdate1, nullptr},
    {"AnotherUpdateInstalled", [](BundleURLChangeTest& t) { t.install1(); },
     [](BundleURLChangeTest& t) { t.install2(); }, Answer::kUpdate1, Answer::kUpdate2, nullptr},
    {"SamePackageInstalledAgain", [](BundleURLChangeTest& t) { t.install1(); },
     [](BundleURLChangeTest& t) { t.install1(); }, Answer::kUpdate1, Answer::kUpdate1, nullptr},
    {"RolledBackToThePreviousUpdate",
     [](BundleURLChangeTest& t) {
       // Two installs leave v2 as current and v1 as previous, so rollback should land on v1.
       t.install1();
       t.install2();
     },
     [](BundleURLChangeTest&) { CodePush::rollback(); }, Answer::kUpdate2, Answer::kUpdate1,
     nullptr},
    {"RolledBackToTheShippedBundle", [](BundleURLChangeTest& t) { t.install1(); },
     [](BundleURLChangeTest&) { CodePush::rollback(); }, Answer::kUpdate1, Answer::kShipped,
     nullptr},
    {"BundleFileDeleted", [](BundleURLChangeTest& t) { t.install1(); },
     [](BundleURLChangeTest& t) { fs::remove(t.bundle1()); }, Answer::kUpdate1, Answer::kShipped,
     "the bundle of update 'v1' is missing"},
    {"BundleFileReplacedByAFolder", [](BundleURLChangeTest& t) { t.install1(); },
     [](BundleURLChangeTest& t) {
       fs::remove(t.bundle1());
       fs::create_directory(t.bundle1());
     },
     Answer::kUpdate1, Answer::kShipped, "the bundle of update 'v1' is missing"},
    {"BundleFileMovedOutAndLinkedBack", [](BundleURLChangeTest& t) { t.install1(); },
     [](BundleURLChangeTest& t) {
       // The bundle now resolves to a file in the data folder, outside its package folder, so the
       // update must be refused.
       fs::rename(t.bundle1(), t.outside("moved.jsbundle"));
       fs::create_symlink(t.outside("moved.jsbundle"), t.bundle1());
     },
     Answer::kUpdate1, Answer::kShipped, "leads outside its package folder"},
    {"PackageFolderMovedOutAndLinkedBack", [](BundleURLChangeTest& t) { t.install1(); },
     [](BundleURLChangeTest& t) {
       // The package folder itself becomes a symlink to a folder outside the store, so the bundle
       // path passes through a link that leads outside.
       fs::rename(t.package1(), t.outside("moved-package"));
       fs::create_directory_symlink(t.outside("moved-package"), t.package1());
     },
     Answer::kUpdate1, Answer::kShipped, "the package folder of update 'v1' leads outside"},
    {"RecordDeleted", [](BundleURLChangeTest& t) { t.install1(); },
     [](BundleURLChangeTest& t) { fs::remove(t.record()); }, Answer::kUpdate1, Answer::kShipped,
     nullptr},
    {"RecordWrittenWhereNoneWas",
     [](BundleURLChangeTest& t) {
       t.install1();
       // Moved aside rather than deleted, so change can put the same file back; the first call
       // sees no record.
       fs::rename(t.record(), t.outside("record.json"));
     },
     [](BundleURLChangeTest& t) { fs::rename(t.outside("record.json"), t.record()); },
     Answer::kShipped, Answer::kUpdate1, nullptr},
    {"RecordReplacedByOneForAnotherBuild", [](BundleURLChangeTest& t) { t.install1(); },
     [](BundleURLChangeTest& t) { t.replaceRecord(forBuild6(t.recordJson())); }, Answer::kUpdate1,
     Answer::kShipped, "installed for version 1.2.0 (build 6)"},
    {"RecordEditedInPlaceForAnotherBuild", [](BundleURLChangeTest& t) { t.install1(); },
     [](BundleURLChangeTest& t) {
       const std::string text = forBuild6(t.recordJson());
       // A size mismatch would mean the edit is not a same-length rewrite, which this case relies
       // on.
       ASSERT_EQ(text.size(), t.recordText().size());
       t.editRecordInPlace(text);
     },
     Answer::kUpdate1, Answer::kShipped, "installed for version 1.2.0 (build 6)"},
    {"RecordEditedInPlaceToTheOtherUpdate",
     [](BundleURLChangeTest& t) {
       t.install1();
       t.install2();
     },
     [](BundleURLChangeTest& t) {
       // Both entries keep the same fields with values of equal length (labels v1 and v2, 64-digit
       // hashes), so the swapped text keeps the record's size.
       json swapped = t.recordJson();
       std::swap(swapped["current"], swapped["previous"]);
       const std::string text = swapped.dump(2) + "\n";
       ASSERT_EQ(text.size(), t.recordText().size());
       t.editRecordInPlace(text);
     },
     Answer::kUpdate2, Answer::kUpdate1, nullptr},
    {"RecordTruncatedInPlace", [](BundleURLChangeTest& t) { t.install1(); },
     [](BundleURLChangeTest& t) {
       const std::string text = t.recordText();
       // Half of the text cuts the JSON mid-structure, so the record no longer parses.
       t.editRecordInPlace(text.substr(0, text.size() / 2));
     },
     Answer::kUpdate1, Answer::kShipped, "is not valid JSON"},
    {"DataFolderMoved", [](BundleURLChangeTest& t) { t.install1(); },
     [](BundleURLChangeTest& t) { t.moveDataHome(); }, Answer::kUpdate1, Answer::kShipped, nullptr},
    {"AppUpgraded", [](BundleURLChangeTest& t) { t.install1(); },
     [](BundleURLChangeTest& t) { t.upgradeApp(); }, Answer::kUpdate1, Answer::kShipped,
     "this app is version 1.2.0 (build 8)"},
};

TEST_P(BundleURLChangeTest, EachCallAnswersForWhatIsThereAtThatCall) {
  const ChangeCase& change = GetParam();
  change.before(*this);
  // A fatal assertion inside before only returned from it; this stops the test there.
  ASSERT_FALSE(HasFatalFailure());
  // The first call must write nothing to stderr.
  testing::internal::CaptureStderr();
  const std::string first = CodePush::bundleURL()->path();
  ASSERT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(first, expected(change.first));

  change.change(*this);
  ASSERT_FALSE(HasFatalFailure());
  // Twice: the second of these may take the kept answer.
  for (int call = 0; call < 2; ++call) {
    testing::internal::CaptureStderr();
    const std::string answer = CodePush::bundleURL()->path();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, expected(change.second)) << "call " << call;
    if (change.log == nullptr) {
      EXPECT_EQ(log, "") << "call " << call;
    } else {
      // A case with a log expects the same line on both calls, so the kept answer must also repeat
      // the reason.
      EXPECT_TRUE(isOneLogLine(log, change.log)) << "call " << call;
    }
  }
}

// Each case's name becomes the test's suffix, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Changes, BundleURLChangeTest, testing::ValuesIn(kChanges),
                         [](const auto& param) { return std::string(param.param.name); });

// The answer kept from the first scope must stay usable after that scope ends, in each of three
// later scopes.
TEST_F(UpdaterTest, TheKeptAnswerOutlivesTheScopeThatFirstReturnedIt) {
  CodePush::install(makePackage("v1").string());
  const std::string expected = installedBundle(bundleSource("update-1")).string();
  {
    NSAutoreleaseScope inner;
    EXPECT_EQ(CodePush::bundleURL()->path(), expected);
  }
  for (int call = 0; call < 3; ++call) {
    NSAutoreleaseScope inner;
    NSURL* url = CodePush::bundleURL();
    EXPECT_EQ(url->path(), expected);
    // The URL's string form must be the file scheme followed by the same path.
    EXPECT_EQ(url->absoluteString(), "file://" + expected);
  }
}

// Four threads make 200 calls each at the same time; each counts wrong answers only in its own
// slot, so no counter is shared.
TEST_F(UpdaterTest, CallsFromManyThreadsAtOnceAllAnswerTheUpdate) {
  CodePush::install(makePackage("v1").string());
  const std::string expected = installedBundle(bundleSource("update-1")).string();
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < wrong.size(); ++i) {
    // i is captured by value so each thread keeps its own index; wrong and expected are shared by
    // reference and only read or written at wrong[i].
    threads.emplace_back([&, i] {
      for (int call = 0; call < 200; ++call) {
        NSAutoreleaseScope scope;
        if (CodePush::bundleURL()->path() != expected) ++wrong[i];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(wrong.size(), 0));
}

TEST_F(UpdaterTest, AStoreThatCannotBeMadeIsRefusedNamingTheFolder) {
  // A file where a folder of the store's path should be.
  dataHome_.set(data_.write("not-a-folder", "").string());
  // The data home is a regular file, so any store folder beneath it cannot be made.
  try {
    CodePush::install(makePackage("v1").string());
    FAIL() << "installed without a store";
  } catch (const NSException& error) {
    EXPECT_EQ(error.name(), NSGenericException);
    EXPECT_THAT(error.reason(),
                HasSubstr("cannot create " + (data_.path() / "not-a-folder").string()));
  }
}

}  // namespace
}  // namespace updater_test
