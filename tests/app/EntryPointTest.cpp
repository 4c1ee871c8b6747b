/*
 * Runs the app's real entry point as a child process, linked against a recording
 * UIApplicationMain, and reads what that prints. The probe reports argc and argv, whether argv is
 * the loader's own vector, the principal and delegate class names, and reference counts on the
 * delegate name during the call and when the release scope closes. PROBE_STATUS sets the value it
 * returns, and PROBE_THROW makes it raise.
 */
#include <sys/wait.h>

#include <testing/ChildProcess.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using testing::HasSubstr;
using testing::Not;
using testing_support::runProcess;

TEST(EntryPointTest, EveryArgumentReachesUIApplicationMainUnchangedInTheSameVector) {
  // An empty argument, one with a space, and non-ASCII text show that none is dropped, split or
  // re-encoded on the way through.
  const std::vector<std::string> argv = {ENTRY_POINT_PROBE, "--flag", "",         "two words",
                                         "-NSDebug",        "YES",    "ünïcode ✓"};
  const auto result = runProcess(argv);
  ASSERT_TRUE(WIFEXITED(result.status)) << result.err;
  // For these seven arguments the expected text starts "argc=7\n", then one "argv[i]=<...>" line
  // each, in order.
  std::string expected = "argc=" + std::to_string(argv.size()) + "\n";
  for (std::size_t i = 0; i < argv.size(); ++i) {
    expected += "argv[" + std::to_string(i) + "]=<" + argv[i] + ">\n";
  }
  EXPECT_THAT(result.out, HasSubstr(expected));
  EXPECT_THAT(result.out, HasSubstr("same vector=1\n"));
}

TEST(EntryPointTest, NoPrincipalAndTheDelegateClassNameReadFromTheClass) {
  const auto result = runProcess({ENTRY_POINT_PROBE});
  EXPECT_THAT(result.out, HasSubstr("principal=(null)\n"));
  EXPECT_THAT(result.out, HasSubstr("delegate=AppDelegate\n"));
  EXPECT_EQ(result.err, "") << "the entry point writes nothing";
}

TEST(EntryPointTest, TheNameIsDroppedBeforeTheScopeCloses) {
  const auto result = runProcess({ENTRY_POINT_PROBE});
  // During the call: the scope's deferred reference and the entry point's own.
  EXPECT_THAT(result.out, HasSubstr("name references during the call=2\n"));
  // When the scope closes, only the scope's own is left.
  EXPECT_THAT(result.out, HasSubstr("name references when the scope closes=1\n"));
}

class ExitStatusTest : public testing::TestWithParam<int> {};

TEST_P(ExitStatusTest, ProcessExitsWithWhatUIApplicationMainReturned) {
  const auto result =
      runProcess({ENTRY_POINT_PROBE}, {{"PROBE_STATUS", std::to_string(GetParam())}});
  ASSERT_TRUE(WIFEXITED(result.status)) << result.err;
  EXPECT_EQ(WEXITSTATUS(result.status), GetParam());
}

// 255 is the largest status that survives WEXITSTATUS's eight bits unchanged.
INSTANTIATE_TEST_SUITE_P(Statuses, ExitStatusTest, testing::Values(0, 1, 42, 255));

TEST(EntryPointTest, AnExceptionLeavesThroughTheUncaughtExceptionPath) {
  const auto result = runProcess({ENTRY_POINT_PROBE}, {{"PROBE_THROW", "1"}});
  ASSERT_TRUE(WIFSIGNALED(result.status));
  EXPECT_EQ(WTERMSIG(result.status), SIGABRT);
  EXPECT_THAT(result.err, HasSubstr("*** Terminating app due to uncaught exception "
                                    "'NSInternalInconsistencyException', reason: 'raised inside "
                                    "UIApplicationMain'"));
  // That line is printed only when the entry point's release scope closes, so its absence shows
  // the exception left before the scope closed.
  EXPECT_THAT(result.out, Not(HasSubstr("when the scope closes")))
      << "steps after the call skipped";
}

}  // namespace
