// Peak resident memory (VmHWM) of the launched app and of the bare launch, as
// processes: each runs until its component has run, is measured, then ends
// with SIGTERM. Prints "peak/<app|bare>/<bundle> <KiB>" lines, medians of runs.
//
//   peak_memory --app=<built Quenmoor.app> --bare=<bare_launch> --large-bundle=<file> [--runs=N]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <testing/TempDir.h>

#include "PreparedApp.h"

namespace {

namespace fs = std::filesystem;

// This is the log line the bundle writes once its root component has run; seeing it on the child's
// stderr is the signal to take the measurement.
constexpr const char* kMarker = "Quenmoor is running in root view 1";

// Scans /proc/<pid>/status for the VmHWM line; for "VmHWM:    51234 kB", stol skips the spaces,
// stops at " kB" and gives 51234.
long readHighWaterMarkKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  throw std::runtime_error("no VmHWM for process " + std::to_string(pid));
}

// Starts argv with XDG_DATA_HOME and HOME set, waits for the marker on its
// stderr, reads its VmHWM, then ends it with SIGTERM.
long measure(const std::vector<std::string>& argv, const fs::path& data) {
  // With O_CLOEXEC, neither pipe end survives the exec except the write end duplicated onto the
  // child's stderr, because dup2 clears the flag on the copy.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only stderr goes into the pipe; the child's stdout stays shared with this process.
    dup2(pipeFds[1], STDERR_FILENO);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("HOME", data.c_str(), 1);
    execv(args[0], args.data());
    // This line is reached only when execv fails; _exit keeps the child from running the parent's
    // exit-time handlers.
    _exit(127);
  }
  close(pipeFds[1]);
  std::string output;
  // Waiting gives up after 30 seconds; each poll waits at most one second, so the deadline is
  // checked again regularly.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool seen = false;
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    pollfd wait{pipeFds[0], POLLIN, 0};
    if (poll(&wait, 1, 1000) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    // End of file or a read error means the child has closed stderr or exited, so waiting longer
    // would not help.
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
    // Searching the whole accumulated output also finds a marker that arrived split across two
    // reads.
    seen = output.find(kMarker) != std::string::npos;
  }
  long kib = -1;
  // The high-water mark is read while the child is still alive, because its /proc entry is gone
  // after waitpid.
  if (seen) kib = readHighWaterMarkKiB(pid);
  // The child is signalled and reaped whether or not the marker was seen, so no process is left
  // behind before the error is thrown.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(pipeFds[0]);
  if (!seen) throw std::runtime_error(argv[0] + " never ran its component:\n" + output);
  return kib;
}

// Sorts its own copy. For an even count it takes the upper middle value, so 4 values give index 2.
// Because runs is at least 1, values is never empty.
long median(std::vector<long> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  fs::path builtApp;
  fs::path bare;
  fs::path largeBundle;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--app=", 0) == 0) builtApp = arg.substr(6);
    if (arg.rfind("--bare=", 0) == 0) bare = arg.substr(7);
    if (arg.rfind("--large-bundle=", 0) == 0) largeBundle = arg.substr(15);
    // Each flag is matched on its own, and unknown arguments are ignored; a count of zero or less
    // becomes 1.
    if (arg.rfind("--runs=", 0) == 0) runs = std::max(1, std::stoi(arg.substr(7)));
  }
  if (builtApp.empty() || bare.empty() || largeBundle.empty()) {
    std::cerr << "usage: " << argv[0]
              << " --app=<Quenmoor.app> --bare=<bare_launch> --large-bundle=<file> [--runs=N]\n";
    return 2;
  }
  const testing_support::TempDir temporary;
  int status = 0;
  try {
    struct Case {
      const char* name;
      const fs::path* bundle;
    };
    // The empty case keeps the shipped bundle, while the large case replaces it with the given
    // file.
    for (const Case& c : {Case{"empty", nullptr}, Case{"large", &largeBundle}}) {
      const bench::PreparedApp prepared =
          bench::prepareApp(temporary.path(), c.name, builtApp, c.bundle);
      const fs::path& app = prepared.app;
      const fs::path& data = prepared.data;
      const std::string bundle = prepared.bundle();
      // Alternated, so that drift in the machine touches both alike.
      std::vector<long> appKiB;
      std::vector<long> bareKiB;
      for (int run = 0; run < runs; ++run) {
        // The app runs as the executable inside its prepared copy, and the bare launcher gets the
        // same bundle file and its file URL.
        appKiB.push_back(measure({(app / "Quenmoor").string()}, data));
        bareKiB.push_back(measure({bare.string(), bundle, "file://" + bundle}, data));
      }
      // Each line reports the median peak in KiB of the runs for that case.
      std::cout << "peak/app/" << c.name << " " << median(appKiB) << "\n";
      std::cout << "peak/bare/" << c.name << " " << median(bareKiB) << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "peak_memory: " << e.what() << "\n";
    status = 1;
  }
  return status;
}
