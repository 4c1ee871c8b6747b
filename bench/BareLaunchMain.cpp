// The bare launch as a process, for peak memory: launches, then holds the
// context (as the app holds its bridge) until SIGTERM or SIGINT.
//
//   bare_launch <bundle file> <source URL>
#include <csignal>
#include <cstdio>
#include <exception>

#include "BareLaunch.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <bundle file> <source URL>\n", argv[0]);
    return 2;
  }
  // Blocked before anything runs, so an early signal waits for sigwait.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  JSGlobalContextRef context = nullptr;
  try {
    context = bench::bareLaunch(argv[1], argv[2], "Quenmoor");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bare_launch: %s\n", e.what());
    return 1;
  }
  int received = 0;
  sigwait(&stop, &received);
  JSGlobalContextRelease(context);
  return 0;
}
