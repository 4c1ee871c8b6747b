/*
 * Tests of CodePush::install and CodePush::rollback against the fixture's store. Each test builds
 * package folders with makePackage, installs them, then checks three things: the record file, the
 * names under packages/, and the path bundleURL() returns. Refused packages come from a table of
 * builders, each paired with a fragment of the expected reason. One parameterised test checks that
 * each refusal throws NSInvalidArgumentException and leaves the record, the packages and the store
 * listing exactly as before. The remaining tests cover rollback steps, reinstalling the current
 * package, an app version change, obstacles in a package's slot and a missing version.
 */
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <set>

#include "UpdaterFixture.h"

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;

namespace updater_test {
namespace {

// A missing record reads as the text "null", so the result is a JSON null rather than a parse
// exception, and a test then fails on the values it compares.
json recordJson(const fs::path& file) {
  return json::parse(UpdaterTest::readFile(file).value_or("null"));
}

TEST_F(UpdaterTest, InstallCopiesThePackageAndRecordsItForThisBuild) {
  PackageSpec spec;
  spec.label = "v1";
  spec.bundlePath = "dist/main.jsbundle";
  const fs::path package = makePackage("v1", spec);
  packages_.write("v1/assets/logo.png", "png");

  CodePush::install(package.string());
  // The store holds its own copy.
  fs::remove_all(package);

  // The bundle's lowercase SHA-256 names the package's folder under packages/, as the asset path
  // two lines down relies on.
  const std::string hash = sha256Hex(spec.bundle);
  EXPECT_EQ(CodePush::bundleURL()->path(), installedBundle(spec.bundle, spec.bundlePath).string());
  EXPECT_EQ(readFile(store() / "packages" / hash / "assets/logo.png"), "png");
  EXPECT_EQ(namesIn(store() / "packages"), std::set<std::string>{hash});
  // A first install leaves previous null, and the record also carries the app version and build
  // number the install saw.
  EXPECT_EQ(recordJson(recordFile()), (json{{"format", 1},
                                            {"current",
                                             {{"label", "v1"},
                                              {"hash", hash},
                                              {"appVersion", "1.2.0"},
                                              {"buildNumber", "7"},
                                              {"bundlePath", "dist/main.jsbundle"}}},
                                            {"previous", nullptr}}));
}

TEST_F(UpdaterTest, TheBundleIsCheckedWithTheStandardSha256InEitherCase) {
  PackageSpec spec;
  spec.bundle = "abc";
  // The manifest states the hash in uppercase hex, yet the record must hold it in lowercase, so
  // the comparison ignores case and the stored form is normalised.
  spec.hash = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  CodePush::install(makePackage("abc", spec).string());
  EXPECT_EQ(recordJson(recordFile())["current"]["hash"],
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(UpdaterTest, InstallKeepsTheOldCurrentAsPreviousAndRemovesOlderPackages) {
  const std::string one = bundleSource("update-1");
  const std::string two = bundleSource("update-2");
  const std::string three = bundleSource("update-3");
  CodePush::install(makePackage("v1", update("v1", one)).string());
  CodePush::install(makePackage("v2", update("v2", two)).string());
  EXPECT_EQ(recordJson(recordFile())["previous"]["label"], "v1");

  // A third install keeps only current and previous, so v1's folder must be pruned from packages/.
  CodePush::install(makePackage("v3", update("v3", three)).string());

  const json record = recordJson(recordFile());
  EXPECT_EQ(record["current"]["label"], "v3");
  EXPECT_EQ(record["previous"]["label"], "v2");
  EXPECT_EQ(namesIn(store() / "packages"),
            (std::set<std::string>{sha256Hex(two), sha256Hex(three)}));
}

TEST_F(UpdaterTest, InstallReplacesAnUnusableRecordAndSaysSo) {
  // The record is cut off mid-key, so it cannot parse; install must log exactly one line about
  // replacing it and start from an empty history.
  data_.write(recordFile().lexically_relative(data_.path()).string(), "{\"format\": 1, \"cur");

  testing::internal::CaptureStderr();
  CodePush::install(makePackage("v1").string());
  EXPECT_TRUE(isOneLogLine(testing::internal::GetCapturedStderr(), "replacing it"));

  EXPECT_EQ(CodePush::bundleURL()->path(), installedBundle(bundleSource("update-1")).string());
  EXPECT_TRUE(recordJson(recordFile())["previous"].is_null());
}

// A package that is refused, built in the packages folder.
struct RefusedCase {
  // Becomes the test's name suffix through the naming lambda in INSTANTIATE_TEST_SUITE_P.
  const char* name;
  // Builds the bad package with the fixture and returns the path handed to install.
  fs::path (*make)(const UpdaterTest& test);
  // A fragment that must appear in the exception's reason, not the whole reason.
  const char* reason;
};

const RefusedCase kRefused[] = {
    {"WrongHash",
     [](const UpdaterTest& test) {
       return test.makePackage("bad", withHash(sha256Hex("something else")));
     },
     "the SHA-256 of 'main.jsbundle' is "},
    {"NoManifest",
     [](const UpdaterTest& test) {
       const fs::path folder = test.makePackage("bad", {});
       fs::remove(folder / "manifest.json");
       return folder;
     },
     "it has no manifest.json"},
    {"MalformedManifest",
     [](const UpdaterTest& test) {
       // The JSON stops after the "hash" key, so the text cannot parse.
       return test.makePackage("bad", withManifest(R"({"label": "v2", "hash": )"));
     },
     "manifest.json is malformed: it is not valid JSON"},
    {"ManifestWithoutHash",
     [](const UpdaterTest& test) {
       return test.makePackage("bad",
                               withManifest(R"({"label": "v2", "bundlePath": "main.jsbundle"})"));
     },
     "manifest.json is malformed: \"hash\" is missing"},
    {"ManifestThatIsAPipe",
     [](const UpdaterTest& test) {
       const fs::path folder = test.makePackage("bad");
       fs::remove(folder / "manifest.json");
       ::mkfifo((folder / "manifest.json").c_str(), 0600);
       return folder;
     },
     "manifest.json is unreadable: "},
    {"HashThatIsNotHex",
     [](const UpdaterTest& test) { return test.makePackage("bad", withHash("abc")); },
     "\"hash\" is not a SHA-256 in hex"},
    {"BundleMissing",
     [](const UpdaterTest& test) {
       const fs::path folder = test.makePackage("bad", {});
       fs::remove(folder / "main.jsbundle");
       return folder;
     },
     "its bundle 'main.jsbundle' is missing"},
    {"BundlePathClimbsOut",
     [](const UpdaterTest& test) {
       // The path names a file beside the package folder through "..", so it must be refused
       // before any file is read.
       return test.makePackage("bad", withBundlePath("../outside.jsbundle"));
     },
     "its bundle path '../outside.jsbundle' leads outside the package"},
    {"AbsoluteBundlePath",
     [](const UpdaterTest& test) {
       return test.makePackage("bad",
                               withManifest(json{{"label", "v2"},
                                                 {"hash", sha256Hex(bundleSource("update-1"))},
                                                 {"bundlePath", "/etc/hostname"}}
                                                .dump()));
     },
     "its bundle path '/etc/hostname' leads outside the package"},
    {"BundlePathThroughASymlinkThatLeadsOut",
     [](const UpdaterTest& test) {
       // Another whole package is built so that the target through the symlink exists and is a
       // real bundle; only the location is wrong.
       const fs::path outside = test.makePackage("outside", {});
       const fs::path folder = test.makePackage("bad", withBundlePath("link/main.jsbundle"));
       fs::remove_all(folder / "link");
       // "link" now points at the outside package folder, so "link/main.jsbundle" looks nested but
       // resolves outside the bad package.
       fs::create_directory_symlink(outside, folder / "link");
       return folder;
     },
     "its bundle path 'link/main.jsbundle' leads outside the package"},
    {"BundlePathWithANulCharacter",
     [](const UpdaterTest& test) {
       // The length 18 keeps the embedded NUL: 13 for "main.jsbundle", 1 for the NUL and 4 for
       // ".map". Without it the literal would stop at the NUL.
       return test.makePackage(
           "bad", withManifest(json{{"label", "v2"},
                                    {"hash", sha256Hex(bundleSource("update-1"))},
                                    {"bundlePath", std::string("main.jsbundle\0.map", 18)}}
                                   .dump()));
     },
     "manifest.json is malformed: \"bundlePath\" holds a NUL character"},
    {"BundlePathThatIsAFolder",
     [](const UpdaterTest& test) {
       const fs::path folder = test.makePackage("bad", {});
       fs::create_directories(folder / "assets");
       // A second call with the same name rewrites the manifest so that bundlePath names the
       // "assets" folder created above.
       test.makePackage("bad", withManifest(json{
                                   {"label", "v2"},
                                   {"hash", sha256Hex(bundleSource("update-1"))},
                                   {"bundlePath",
                                    "assets"}}.dump()));
       return folder;
     },
     "its bundle 'assets' is not a regular file"},
    {"EmptyManifest",
     [](const UpdaterTest& test) { return test.makePackage("bad", withManifest("")); },
     "manifest.json is malformed: it is empty"},
    {"ManifestThatIsNotAnObject",
     [](const UpdaterTest& test) { return test.makePackage("bad", withManifest("\"v2\"")); },
     "manifest.json is malformed: it is not a JSON object"},
    {"ManifestNotUTF8",
     [](const UpdaterTest& test) {
       // The bytes inside the label are not valid UTF-8, and the expected reason is the same one
       // given for broken JSON.
       return test.makePackage("bad", withManifest("{\"label\": \"v\xC3\x28\"}"));
     },
     "manifest.json is malformed: it is not valid JSON"},
    {"LabelThatIsANumber",
     [](const UpdaterTest& test) {
       return test.makePackage("bad",
                               withManifest(json{{"label", 2},
                                                 {"hash", sha256Hex(bundleSource("update-1"))},
                                                 {"bundlePath", "main.jsbundle"}}
                                                .dump()));
     },
     "manifest.json is malformed: \"label\" is not a string"},
    {"ManifestLargerThanTheCap",
     [](const UpdaterTest& test) {
       const std::string manifest = json{
           {"label", "v2"},
           {"hash", sha256Hex(bundleSource("update-1"))},
           {"bundlePath",
            "main.jsbundle"}}.dump();
       // The manifest itself is valid; the 65536 trailing spaces push the file past the cap
       // whatever the JSON's own length. For example, a 120-byte manifest becomes 65656 bytes.
       return test.makePackage("bad", withManifest(manifest + std::string(64 * 1024, ' ')));
     },
     "manifest.json is larger than 65536 bytes"},
    {"ManifestThatIsAFolder",
     [](const UpdaterTest& test) {
       const fs::path folder = test.makePackage("bad", {});
       fs::remove(folder / "manifest.json");
       fs::create_directory(folder / "manifest.json");
       return folder;
     },
     "manifest.json is not a regular file"},
    {"SymlinkInThePackage",
     [](const UpdaterTest& test) {
       const fs::path folder = test.makePackage("bad", {});
       fs::create_directories(folder / "assets");
       // The symlink's target need not exist; any symlink inside the package is refused by its
       // type alone.
       fs::create_symlink(folder.parent_path() / "elsewhere", folder / "assets/link");
       return folder;
     },
     "assets/link is neither a regular file nor a folder"},
    {"NotAFolder",
     [](const UpdaterTest& test) { return test.makePackage("bad", {}) / "main.jsbundle"; },
     "it is not a folder"},
};

class RefusedInstallTest : public UpdaterTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedInstallTest, IsRefusedWithAClearReasonLeavingTheStoreAsItWas) {
  // Installing v1 first gives the store a record and a package, so an unchanged store proves
  // something.
  CodePush::install(makePackage("v1").string());
  const auto recordBefore = readFile(recordFile());
  const auto packagesBefore = namesIn(store() / "packages");
  ASSERT_TRUE(recordBefore.has_value());

  const fs::path bad = GetParam().make(*this);
  try {
    CodePush::install(bad.string());
    FAIL() << "installed";
  } catch (const NSException& error) {
    EXPECT_EQ(error.name(), NSInvalidArgumentException);
    EXPECT_THAT(error.reason(), HasSubstr("cannot install the package " + bad.string()));
    EXPECT_THAT(error.reason(), HasSubstr(GetParam().reason));
  }

  EXPECT_EQ(readFile(recordFile()), recordBefore);
  EXPECT_EQ(namesIn(store() / "packages"), packagesBefore) << "nothing half-copied is left";
  // Only these two names may remain, so no temporary or half-copied entry may be left beside them.
  EXPECT_EQ(namesIn(store()), (std::set<std::string>{"packages", "record.json"}));
  EXPECT_EQ(CodePush::bundleURL()->path(), installedBundle(bundleSource("update-1")).string());
}

INSTANTIATE_TEST_SUITE_P(Packages, RefusedInstallTest, testing::ValuesIn(kRefused),
                         [](const auto& param) { return std::string(param.param.name); });

// The package folder is the data folder, which contains the store, so copying it would copy the
// store into itself.
TEST_F(UpdaterTest, APackageThatHoldsTheStoreIsRefusedRatherThanCopiedIntoItself) {
  CodePush::install(makePackage("v1").string());
  const std::string bundle = bundleSource("update-2");
  data_.write("main.jsbundle", bundle);
  data_.write(
      "manifest.json",
      json{{"label", "v2"}, {"hash", sha256Hex(bundle)}, {"bundlePath", "main.jsbundle"}}.dump());
  try {
    CodePush::install(data_.path().string());
    FAIL() << "installed";
  } catch (const NSException& error) {
    EXPECT_EQ(error.name(), NSInvalidArgumentException);
    EXPECT_THAT(error.reason(), HasSubstr("it holds the update store"));
  }
  EXPECT_EQ(CodePush::bundleURL()->path(), installedBundle(bundleSource("update-1")).string());
}

TEST_F(UpdaterTest, InstallWithoutAVersionIsRefusedBeforeAnythingIsWritten) {
  // An empty short version string must make install throw NSInternalInconsistencyException before
  // the store folder is created.
  writeInfoPlist(kIdentifier, "", "7");
  try {
    CodePush::install(makePackage("v1").string());
    FAIL() << "installed";
  } catch (const NSException& error) {
    EXPECT_EQ(error.name(), NSInternalInconsistencyException);
    EXPECT_THAT(error.reason(), HasSubstr("CFBundleShortVersionString"));
  }
  EXPECT_FALSE(fs::exists(store()));
}

// The first rollback makes v1 current, clears previous and prunes v2's folder; the second returns
// to the shipped bundle with current null.
TEST_F(UpdaterTest, RollbackReturnsThePreviousAnswerThenTheShippedBundle) {
  const std::string one = bundleSource("update-1");
  const std::string two = bundleSource("update-2");
  CodePush::install(makePackage("v1", update("v1", one)).string());
  CodePush::install(makePackage("v2", update("v2", two)).string());
  ASSERT_EQ(CodePush::bundleURL()->path(), installedBundle(two).string());

  CodePush::rollback();
  EXPECT_EQ(CodePush::bundleURL()->path(), installedBundle(one).string());
  EXPECT_TRUE(recordJson(recordFile())["previous"].is_null());
  EXPECT_EQ(namesIn(store() / "packages"), std::set<std::string>{sha256Hex(one)});

  CodePush::rollback();
  EXPECT_EQ(CodePush::bundleURL()->path(), shippedBundle().string());
  EXPECT_TRUE(recordJson(recordFile())["current"].is_null());
}

// The third install repeats v2's bundle from another folder; it must not make v2 its own previous,
// so rollback still reaches v1.
TEST_F(UpdaterTest, InstallingTheCurrentPackageAgainKeepsWhatRollbackReturnsTo) {
  const std::string one = bundleSource("update-1");
  const std::string two = bundleSource("update-2");
  CodePush::install(makePackage("v1", update("v1", one)).string());
  CodePush::install(makePackage("v2", update("v2", two)).string());
  CodePush::install(makePackage("v2-again", update("v2", two)).string());

  EXPECT_EQ(CodePush::bundleURL()->path(), installedBundle(two).string());
  CodePush::rollback();
  EXPECT_EQ(CodePush::bundleURL()->path(), installedBundle(one).string());
}

// Moving the app to 1.3.0 build 8 makes the v1 record stale: bundleURL() falls back to the shipped
// bundle and logs one line naming the new version.
TEST_F(UpdaterTest, AnAppUpgradeRetiresTheUpdatesOfTheOldBuild) {
  CodePush::install(makePackage("v1").string());
  writeInfoPlist(kIdentifier, "1.3.0", "8");

  testing::internal::CaptureStderr();
  EXPECT_EQ(CodePush::bundleURL()->path(), shippedBundle().string());
  EXPECT_TRUE(isOneLogLine(testing::internal::GetCapturedStderr(), "this app is version 1.3.0"));

  const std::string two = bundleSource("update-2");
  CodePush::install(makePackage("v2", update("v2", two)).string());
  EXPECT_EQ(CodePush::bundleURL()->path(), installedBundle(two).string());
  // A new install after the upgrade must not keep the old build's update as previous, so rollback
  // goes straight to the shipped bundle.
  EXPECT_TRUE(recordJson(recordFile())["previous"].is_null()) << "v1 can never run again";
  CodePush::rollback();
  EXPECT_EQ(CodePush::bundleURL()->path(), shippedBundle().string());
}

// Two obstacles sit where the package goes: a plain file named by the hash, or a folder of that
// name holding the wrong bundle. Install must replace either one.
TEST_F(UpdaterTest, InstallReplacesWhateverLiesWhereItsPackageGoes) {
  const std::string hash = sha256Hex(bundleSource("update-1"));
  for (const bool asFile : {true, false}) {
    SCOPED_TRACE(asFile ? "a file" : "a damaged package folder");
    // Clearing the store each round keeps the file case from leaking into the folder case.
    fs::remove_all(store());
    if (asFile) {
      data_.write((store() / "packages" / hash).lexically_relative(data_.path()).string(), "x");
    } else {
      data_.write(
          (store() / "packages" / hash / "main.jsbundle").lexically_relative(data_.path()).string(),
          "damaged");
    }

    CodePush::install(makePackage("v1").string());

    EXPECT_EQ(readFile(CodePush::bundleURL()->path()), bundleSource("update-1"));
    EXPECT_EQ(namesIn(store() / "packages"), std::set<std::string>{hash});
  }
}

// Rolling back with no record must neither fail nor create the store.
TEST_F(UpdaterTest, RollbackWithNothingInstalledWritesNothing) {
  CodePush::rollback();
  EXPECT_EQ(CodePush::bundleURL()->path(), shippedBundle().string());
  EXPECT_FALSE(fs::exists(store()));
}

}  // namespace
}  // namespace updater_test
