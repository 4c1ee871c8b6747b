// A child for the crash-safety test, run with XDG_DATA_HOME set to the store's
// data folder:
//   crash_driver url <app folder>
//     prints "url <path>" for CodePush::bundleURL(), then exits;
//   crash_driver install <app folder> <start> <package>...
//     prints "ready", then installs the packages round and round from index
//     start, printing "installed <index>" after each, until it is killed.
// Lines are written unbuffered so that a kill loses none that were printed.
#include <CodePush/CodePush.h>
#include <Foundation/Foundation.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void say(const std::string& line) {
  const std::string text = line + "\n";
  // One write per line: the test reads whole lines or none.
  if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::_Exit(3);
  }
}

int usage() {
  std::fprintf(stderr,
               "usage: crash_driver url <app>\n"
               "       crash_driver install <app> <start> <package>...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  NSBundle::setMainBundlePathForTesting(argv[2]);
  try {
    if (mode == "url" && argc == 3) {
      NSAutoreleaseScope scope;
      say("url " + CodePush::bundleURL()->path());
      return 0;
    }
    if (mode == "install" && argc >= 5) {
      const std::vector<std::string> packages(argv + 4, argv + argc);
      std::size_t index = std::strtoul(argv[3], nullptr, 10);
      say("ready");
      for (;; ++index) {
        NSAutoreleaseScope scope;
        CodePush::install(packages[index % packages.size()]);
        say("installed " + std::to_string(index));
      }
    }
  } catch (const NSException& error) {
    std::fprintf(stderr, "crash_driver: %s: %s\n", error.name().c_str(), error.reason().c_str());
    return 1;
  }
  return usage();
}
