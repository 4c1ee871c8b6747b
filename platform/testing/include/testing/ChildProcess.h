#pragma once
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// A program run as a child process with its output captured, for tests that
// must see a whole process: its exit status, its signals, what it printed.
class ChildProcess {
 public:
  // Starts argv[0] with argv; env entries are set (an empty value unsets).
  ChildProcess(const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& env = {});
  ~ChildProcess();  // kills and reaps a child still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads output until text appears in stdout or stderr, the child closes
  // both, or the safety deadline passes; true when the text appeared.
  bool waitForOutput(const std::string& text,
                     std::chrono::milliseconds deadline = std::chrono::seconds(30));
  void sendSignal(int signal) const;
  // Reads the rest of the output and waits for the child; returns the raw
  // wait status (use WIFEXITED and friends).
  int wait();

  const std::string& out() const noexcept { return out_; }
  const std::string& err() const noexcept { return err_; }

 private:
  bool readSome(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string out_;
  std::string err_;
};

// Runs a program to completion; returns the raw wait status.
struct ProcessResult {
  int status;
  std::string out;
  std::string err;
};
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env = {});

}  // namespace testing_support
