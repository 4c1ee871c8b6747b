// The whole start-up road, as processes: the real entry point, UIKit layer,
// host, updater and delegate, each run in a copy of the app bundle with its
// own data folder.
#include <sys/wait.h>

#include <CodePush/CodePush.h>
#include <testing/ChildProcess.h>
#include <testing/Digest.h>
#include <testing/TempDir.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Expected in the child's output when the shipped bundle is asked to run Quenmoor in root tag 1
// with empty initial props.
constexpr const char* kRunApplicationLine =
    R"(runApplication Quenmoor {"rootTag":1,"initialProps":{}})";

class EndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test runs its own copy, so removing a file or installing into it never touches the
    // built app.
    fs::copy(QUENMOOR_APP_DIR, app_, fs::copy_options::recursive);
    fs::create_directories(data_);
  }

  std::map<std::string, std::string> environment() const {
    // The child gets only these two variables from here, so its updater store lies inside this
    // test's data folder.
    return {{"XDG_DATA_HOME", data_.string()}, {"HOME", (dir_.path() / "home").string()}};
  }
  std::vector<std::string> command() const { return {(app_ / "Quenmoor").string()}; }

  testing_support::TempDir dir_;
  fs::path app_ = dir_.path() / "Quenmoor.app";
  fs::path data_ = dir_.path() / "data";
};

TEST_F(EndToEndTest, AppRunsTheShippedBundleAndEndsWithZeroOnSIGTERM) {
  testing_support::ChildProcess app(command(), environment());
  ASSERT_TRUE(app.waitForOutput(kRunApplicationLine)) << app.err();
  EXPECT_TRUE(app.waitForOutput("Quenmoor is running in root view 1")) << app.err();
  app.sendSignal(SIGTERM);
  const int status = app.wait();
  ASSERT_TRUE(WIFEXITED(status)) << app.err();
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(EndToEndTest, MissingShippedBundleWithNothingInstalledIsOneClearFatalLine) {
  fs::remove(app_ / "main.jsbundle");
  testing_support::ChildProcess app(command(), environment());
  const int status = app.wait();
  // A clean exit fails the test: the uncaught exception must abort the process with SIGABRT and
  // write exactly one line to stderr.
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
  EXPECT_THAT(app.err(), HasSubstr("*** Terminating app due to uncaught exception "
                                   "'RCTFatalException'"));
  EXPECT_THAT(app.err(), HasSubstr("main.jsbundle"));
  EXPECT_EQ(std::count(app.err().begin(), app.err().end(), '\n'), 1) << app.err();
}

TEST_F(EndToEndTest, AnInstalledUpdateRunsInsteadOfTheShippedBundle) {
  const std::string update = R"(
    globalThis.__fbBatchedBridge = {
      callFunctionReturnFlushedQueue: function (module, method, args) {
        nativeLoggingHook('update-1 ' + method + ' ' + JSON.stringify(args), 1);
        return null;
      }
    };
  )";
  // write returns the file it wrote; two parent_path steps go from bundle/main.jsbundle up to the
  // package folder passed to install.
  const fs::path package =
      dir_.write("package/bundle/main.jsbundle", update).parent_path().parent_path();
  // The hash covers the exact update text, and bundlePath points into the subfolder so a nested
  // bundle path is exercised.
  dir_.write("package/manifest.json", R"({"label": "update-1", "hash": ")" +
                                          testing_support::sha256Hex(update) +
                                          R"(", "bundlePath": "bundle/main.jsbundle"})");
  // Installed the way the app itself would: same bundle, same data folder.
  setenv("XDG_DATA_HOME", data_.c_str(), 1);
  NSBundle::setMainBundlePathForTesting(app_.string());
  CodePush::install(package.string());
  // Both are cleared so nothing after the install in this process sees the copied bundle or this
  // data folder.
  NSBundle::setMainBundlePathForTesting("");
  unsetenv("XDG_DATA_HOME");

  testing_support::ChildProcess app(command(), environment());
  // The update's stub logs each call with its method and JSON arguments, so this line can only
  // come from the update receiving runApplication.
  ASSERT_TRUE(
      app.waitForOutput(R"(update-1 runApplication ["Quenmoor",{"rootTag":1,"initialProps":{}}])"))
      << app.err();
  EXPECT_THAT(app.err(), testing::Not(HasSubstr("runApplication Quenmoor")))
      << "not the shipped one";
  app.sendSignal(SIGTERM);
  const int status = app.wait();
  ASSERT_TRUE(WIFEXITED(status)) << app.err();
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
