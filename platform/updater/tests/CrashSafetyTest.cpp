// Installs in a child process killed with SIGKILL at random moments: after
// every kill the record names the old or the new update and the bundle
// location, asked by a fresh process, is a whole file.
#include <signal.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <testing/ChildProcess.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "UpdaterFixture.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace updater_test {
namespace {

constexpr int kKills = 100;
constexpr int kMaxKillDelayMicroseconds = 20000;
// Set QUENMOOR_CRASH_SEED to replay or explore other kill points.
constexpr unsigned kDefaultSeed = 20250606;

unsigned seedFromEnvironment() {
  const char* text = std::getenv("QUENMOOR_CRASH_SEED");
  return text != nullptr ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : kDefaultSeed;
}

class CrashSafetyTest : public UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    // Bundles big enough, and packages with enough files, that a kill can land
    // in the copy, the hashing, the swap, the record write and the pruning.
    for (const char* name : {"a", "b", "c"}) {
      PackageSpec spec = update(name, bundleSource(std::string("crash-") + name) + "//" +
                                          std::string(256 * 1024, name[0]) + "\n");
      const fs::path folder = makePackage(name, spec);
      for (int i = 0; i < 4; ++i) {
        packages_.write(std::string(name) + "/assets/" + std::to_string(i) + ".png",
                        std::string(4096, static_cast<char>('0' + i)));
      }
      folders_[name] = folder.string();
      hashes_[name] = sha256Hex(spec.bundle);
    }
    // Installs a new package, the previous one again, the current one again.
    for (const char* name : {"a", "b", "a", "a", "c"}) sequence_.push_back(name);
  }

  std::map<std::string, std::string> environment() const {
    return {{"XDG_DATA_HOME", data_.path().string()}, {"HOME", ""}};
  }

  std::vector<std::string> installCommand(std::size_t start) const {
    std::vector<std::string> argv{CRASH_DRIVER, "install", app_.path().string(),
                                  std::to_string(start)};
    for (const std::string& name : sequence_) argv.push_back(folders_.at(name));
    return argv;
  }

  // The hash of the package at sequence index.
  std::string hashAt(std::size_t index) const {
    return hashes_.at(sequence_[index % sequence_.size()]);
  }

  bool isKnownHash(const std::string& hash) const {
    for (const auto& [name, known] : hashes_) {
      if (known == hash) return true;
    }
    return false;
  }

  // The store's package of hash holds a bundle with that hash.
  testing::AssertionResult packageInPlace(const json& entry) const {
    const fs::path bundle = store() / "packages" / entry["hash"].get<std::string>() /
                            entry["bundlePath"].get<std::string>();
    const auto text = readFile(bundle);
    if (!text) return testing::AssertionFailure() << bundle << " is missing";
    if (sha256Hex(*text) != entry["hash"]) {
      return testing::AssertionFailure() << bundle << " is not whole";
    }
    return testing::AssertionSuccess();
  }

  // The record after a kill: none (before the first install) or parseable,
  // its current one of allowed (nullopt: the shipped bundle), its previous in
  // place. Sets current to what it names.
  testing::AssertionResult recordHolds(const std::set<std::optional<std::string>>& allowed,
                                       std::optional<std::string>& current) const {
    const auto text = readFile(recordFile());
    if (!text) {
      current = std::nullopt;
      if (allowed.contains(std::nullopt)) return testing::AssertionSuccess();
      return testing::AssertionFailure() << "the record is gone";
    }
    json record;
    try {
      record = json::parse(*text);
    } catch (const json::exception& error) {
      return testing::AssertionFailure() << "the record does not parse: " << error.what() << "\n"
                                         << *text;
    }
    if (!record.is_object() || record.value("format", 0) != 1 || !record.contains("current") ||
        !record.contains("previous")) {
      return testing::AssertionFailure() << "the record is not a record: " << *text;
    }
    const json& now = record["current"];
    if (now.is_null()) {
      current = std::nullopt;
    } else if (now.is_object() && now.contains("hash") && now["hash"].is_string() &&
               isKnownHash(now["hash"])) {
      current = now["hash"].get<std::string>();
      if (auto placed = packageInPlace(now); !placed) return placed << " (current)";
    } else {
      return testing::AssertionFailure() << "the current update is unknown: " << *text;
    }
    if (!allowed.contains(current)) {
      return testing::AssertionFailure()
             << "the record names neither the old nor the new update: " << *text;
    }
    const json& previous = record["previous"];
    if (!previous.is_null()) {
      if (!previous.is_object() || !previous.contains("hash") || !previous["hash"].is_string() ||
          !isKnownHash(previous["hash"])) {
        return testing::AssertionFailure() << "the previous update is unknown: " << *text;
      }
      // A rollback must find it whole.
      if (auto placed = packageInPlace(previous); !placed) return placed << " (previous)";
    }
    return testing::AssertionSuccess();
  }

  // bundleURL() asked by a new process: the current update's bundle, whole,
  // or the shipped bundle, with nothing to complain about.
  testing::AssertionResult bundleLocationRuns(const std::optional<std::string>& current) const {
    const auto result =
        testing_support::runProcess({CRASH_DRIVER, "url", app_.path().string()}, environment());
    if (!WIFEXITED(result.status) || WEXITSTATUS(result.status) != 0 || !result.err.empty() ||
        !result.out.starts_with("url ") || !result.out.ends_with("\n")) {
      return testing::AssertionFailure() << "bundleURL() failed: " << result.out << result.err;
    }
    const fs::path bundle = result.out.substr(4, result.out.size() - 5);
    const auto text = readFile(bundle);
    if (!text || !fs::is_regular_file(bundle)) {
      return testing::AssertionFailure() << "the bundle location " << bundle << " is no file";
    }
    if (!current) {
      if (bundle == shippedBundle()) return testing::AssertionSuccess();
      return testing::AssertionFailure() << bundle << " is not the shipped bundle";
    }
    if (sha256Hex(*text) != *current) {
      return testing::AssertionFailure() << bundle << " is not the bundle of " << *current;
    }
    return testing::AssertionSuccess();
  }

  std::map<std::string, std::string> folders_;
  std::map<std::string, std::string> hashes_;
  std::vector<std::string> sequence_;
};

TEST_F(CrashSafetyTest, AKilledInstallLeavesTheOldOrTheNewUpdateAndARunnableBundle) {
  const unsigned seed = seedFromEnvironment();
  SCOPED_TRACE("QUENMOOR_CRASH_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> startAt(0, sequence_.size() - 1);
  std::uniform_int_distribution<int> delay(0, kMaxKillDelayMicroseconds);

  std::optional<std::string> settled;  // current as the last kill left it
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    const std::size_t start = startAt(random);
    const auto wait = std::chrono::microseconds(delay(random));

    testing_support::ChildProcess driver(installCommand(start), environment());
    ASSERT_TRUE(driver.waitForOutput("ready\n")) << driver.err();
    std::this_thread::sleep_for(wait);
    driver.sendSignal(SIGKILL);
    const int status = driver.wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the driver stopped by itself: " << driver.out() << driver.err();

    std::size_t done = 0;
    std::istringstream lines(driver.out());
    for (std::string line; std::getline(lines, line);) done += line.starts_with("installed ");
    // The last install it finished, or what was there before; and the one
    // it was in.
    const std::optional<std::string> before = done == 0 ? settled : hashAt(start + done - 1);
    const std::set<std::optional<std::string>> allowed{before, hashAt(start + done)};

    ASSERT_TRUE(recordHolds(allowed, settled)) << "killed after " << done << " installs";
    ASSERT_TRUE(bundleLocationRuns(settled)) << "killed after " << done << " installs";
  }

  // A finished install clears what the killed ones left behind.
  CodePush::install(folders_.at("c"));
  EXPECT_EQ(namesIn(store()), (std::set<std::string>{"packages", "record.json"}));
  const std::set<std::string> installed = namesIn(store() / "packages");
  EXPECT_TRUE(installed.contains(hashes_.at("c")));
  EXPECT_LE(installed.size(), 2u) << "only the current and previous packages stay";
}

}  // namespace
}  // namespace updater_test
