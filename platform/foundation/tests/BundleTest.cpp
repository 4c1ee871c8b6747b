/*
 * Tests NSBundle against a temporary folder that holds an Info.plist, a script bundle and an asset
 * in a subfolder; setMainBundlePathForTesting points the main bundle at it. Each fixture test sets
 * that path before it runs and clears it after. One test without the fixture checks the default
 * main bundle path.
 */
#include <Foundation/Foundation.h>

#include <testing/TempDir.h>

#include <gtest/gtest.h>

namespace {

constexpr const char* kInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleIdentifier</key><string>org.example.quenmoor</string>
  <key>CFBundleShortVersionString</key><string>1.2.0</string>
  <key>CFBundleVersion</key><string>7</string>
  <key>UIRequiresFullScreen</key><true/>
</dict>
</plist>
)";

class BundleTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.write("Info.plist", kInfoPlist);
    dir_.write("main.jsbundle", "// bundle\n");
    dir_.write("assets/logo.png", "png");
    NSBundle::setMainBundlePathForTesting(dir_.path().string());
  }
  void TearDown() override { NSBundle::setMainBundlePathForTesting(""); }

  testing_support::TempDir dir_;
  // Declared after dir_, so it is destroyed first and releases autoreleased bundle objects before
  // the folder is removed.
  NSAutoreleaseScope scope_;
};

TEST_F(BundleTest, ReadsInfoPlistWithTheLibrary) {
  NSBundle* bundle = NSBundle::mainBundle();
  EXPECT_EQ(bundle->bundleIdentifier(), "org.example.quenmoor");
  auto* version = dynamic_cast<NSString*>(bundle->objectForInfoDictionaryKey("CFBundleVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->view(), "7");
  // The <true/> element reads as an NSNumber whose boolValue is true.
  auto* flag = dynamic_cast<NSNumber*>(bundle->objectForInfoDictionaryKey("UIRequiresFullScreen"));
  ASSERT_NE(flag, nullptr);
  EXPECT_TRUE(flag->boolValue());
}

TEST_F(BundleTest, URLForResourceFindsFilesAndAnswersNullForAbsentOnes) {
  NSBundle* bundle = NSBundle::mainBundle();
  NSURL* main = bundle->URLForResource("main", "jsbundle");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->isFileURL());
  EXPECT_EQ(main->path(), (dir_.path() / "main.jsbundle").string());
  // A file in a subfolder is found only when that subfolder is named.
  EXPECT_NE(bundle->URLForResource("logo", "png", "assets"), nullptr);
  EXPECT_EQ(bundle->URLForResource("logo", "png"), nullptr);
  EXPECT_EQ(bundle->URLForResource("absent", "jsbundle"), nullptr);
  // With an empty extension the name matches the assets folder itself, which must not count as a
  // resource.
  EXPECT_EQ(bundle->URLForResource("assets", ""), nullptr) << "a folder is not a resource file";
}

TEST_F(BundleTest, MalformedOrAbsentInfoPlistAnswersNoKeys) {
  dir_.write("Info.plist", "<plist><dict><key>broken");
  // Setting the path again makes the bundle read the broken plist. A malformed plist gives no
  // identifier rather than throwing, while reading an absent file directly raises.
  NSBundle::setMainBundlePathForTesting(dir_.path().string());
  EXPECT_EQ(NSBundle::mainBundle()->bundleIdentifier(), "");
  EXPECT_THROW(NSPropertyListReadFile((dir_.path() / "none.plist").string()), NSException);
}

TEST(MainBundleTest, DefaultsToTheExecutablesFolder) {
  EXPECT_FALSE(NSBundle::mainBundle()->bundlePath().empty());
  // Without the fixture, the path is the running test executable's folder, which holds the
  // foundation_tests binary.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(NSBundle::mainBundle()->bundlePath()) /
                                      "foundation_tests"));
}

}  // namespace
