/*
 * Runs a program in a forked child whose stdout and stderr go into two pipes, which the parent
 * drains into out_ and err_. The constructor starts the child. waitForOutput and wait both pull
 * data through readSome, which sets a pipe's descriptor to -1 once it reaches end of file. wait
 * then reaps the child and clears pid_, so the destructor only kills a child that was never waited
 * for.
 */
#include <testing/ChildProcess.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env) {
  int outPipe[2];
  int errPipe[2];
  // Both pipes are close-on-exec; dup2 gives the child copies without that flag, so only its
  // stdout and stderr survive execv.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // args points into argv's strings, which outlive the fork; execv needs the closing null.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    // These edits run after the fork, so only the child's environment changes.
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    // execv does not search PATH, so argv[0] must be a path; exit status 127 shows that exec
    // failed.
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent drops its write ends so its reads see end of file once the child closes its own.
  close(outPipe[1]);
  close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

bool ChildProcess::readSome(std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  const int ready = poll(fds, 2, static_cast<int>(timeout.count()));
  // An interrupted poll reports the pipes as still open so the caller tries again.
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) return false;
  bool open = false;
  std::string* sinks[2] = {&out_, &err_};
  int* fdSlots[2] = {&outFd_, &errFd_};
  for (int i = 0; i < 2; ++i) {
    if (*fdSlots[i] < 0) continue;
    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      const ssize_t got = read(*fdSlots[i], buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        // A read of 0 (end of file) or an error retires that pipe.
        close(*fdSlots[i]);
        *fdSlots[i] = -1;
      }
    }
    open |= *fdSlots[i] >= 0;
  }
  return open;
}

bool ChildProcess::waitForOutput(const std::string& text, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (out_.find(text) == std::string::npos && err_.find(text) == std::string::npos) {
    if (outFd_ < 0 && errFd_ < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Both pipes closed (or gone quiet past the deadline) ends the wait.
    pollfd probe[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    // Blocking here for the time left, then reading with a zero timeout, keeps the deadline in
    // this loop rather than in readSome.
    if (poll(probe, 2, static_cast<int>(left.count())) <= 0) return false;
    readSome(std::chrono::milliseconds(0));
  }
  return true;
}

void ChildProcess::sendSignal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

int ChildProcess::wait() {
  while (outFd_ >= 0 || errFd_ >= 0) {
    // A minute with no output also ends the draining; waitpid then blocks until the child exits.
    if (!readSome(std::chrono::milliseconds(60000))) break;
  }
  int status = 0;
  if (pid_ > 0) {
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  return status;
}

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env) {
  ChildProcess child(argv, env);
  const int status = child.wait();
  return {status, child.out(), child.err()};
}

}  // namespace testing_support
