// Launch to runApplication through every real layer, against the bare
// JavaScriptCore floor, and the updater's bundle-location answer with an
// update installed.
//
//   launch_bench --app=<built Quenmoor.app> --large-bundle=<file> [benchmark flags]
#include <CodePush/CodePush.h>
#include <UIKit/UIKit.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <testing/Digest.h>
#include <testing/TempDir.h>

#include "BareLaunch.h"
#include "PreparedApp.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kModuleName = "Quenmoor";

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Prepared = bench::PreparedApp;

// The source URL the host evaluates the bundle under.
std::string sourceURL(const Prepared& p) {
  NSAutoreleaseScope scope;
  return NSURL::fileURLWithPath(p.bundle())->absoluteString();
}

void useApp(const Prepared& p) {
  setenv("XDG_DATA_HOME", p.data.c_str(), 1);
  NSBundle::setMainBundlePathForTesting(p.app.string());
}

// What a launch does from the delegate's class name to runApplication, then
// tearing it all down.
void launchApp(const Prepared& p) {
  NSAutoreleaseScope scope;
  // A fresh main bundle, so that Info.plist is read as at a real launch.
  NSBundle::setMainBundlePathForTesting(p.app.string());
  StrongRef<NSObject> delegate = class_createInstance(objc_lookUpClass("AppDelegate"));
  StrongRef<NSObject> made = class_createInstance(objc_lookUpClass("UIApplication"));
  StrongRef<UIApplication> application(dynamic_cast<UIApplication*>(made.get()));
  application->setDelegate(delegate.get());
  application->delegate()->applicationDidFinishLaunchingWithOptions(application.get(), nullptr);
}

void launchBare(const std::string& bundle, const std::string& sourceURL) {
  JSGlobalContextRelease(bench::bareLaunch(bundle, sourceURL, kModuleName));
}

void BM_LaunchApp(benchmark::State& state, const Prepared* p) {
  useApp(*p);
  try {
    for (auto _ : state) launchApp(*p);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_LaunchBare(benchmark::State& state, const Prepared* p) {
  const std::string bundle = p->bundle();
  const std::string url = sourceURL(*p);
  try {
    for (auto _ : state) launchBare(bundle, url);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_BundleURLWithUpdate(benchmark::State& state, const Prepared* p) {
  useApp(*p);
  {
    NSAutoreleaseScope scope;
    const std::string answer = CodePush::bundleURL()->path();
    if (answer.rfind(CodePush::storePath(), 0) != 0) {
      state.SkipWithError(("the update is not answered: " + answer).c_str());
      return;
    }
  }
  for (auto _ : state) {
    NSAutoreleaseScope scope;
    benchmark::DoNotOptimize(CodePush::bundleURL());
  }
}

// Runs one launch of each kind with stderr in a file and checks that each
// reached the JavaScript component, so that both sides are known to do the
// same work.
void checkLaunches(const std::vector<const Prepared*>& apps, const fs::path& log) {
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  dup2(file, STDERR_FILENO);
  close(file);
  for (const Prepared* p : apps) {
    useApp(*p);
    launchApp(*p);
    launchBare(p->bundle(), sourceURL(*p));
  }
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  const std::string text = readText(log);
  const std::string marker = "Quenmoor is running in root view 1";
  std::size_t count = 0;
  for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
    ++count;
  }
  if (count != 2 * apps.size()) {
    throw std::runtime_error("a launch did not reach runApplication:\n" + text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path builtApp;
  fs::path largeBundle;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--app=", 0) == 0) {
      builtApp = arg.substr(6);
    } else if (arg.rfind("--large-bundle=", 0) == 0) {
      largeBundle = arg.substr(15);
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (builtApp.empty() || largeBundle.empty()) {
    std::cerr << "usage: " << argv[0]
              << " --app=<Quenmoor.app> --large-bundle=<file> [benchmark flags]\n";
    return 2;
  }

  const testing_support::TempDir temporary;
  const fs::path& root = temporary.path();
  int status = 0;
  try {
    const Prepared empty = bench::prepareApp(root, "empty", builtApp);
    const Prepared large = bench::prepareApp(root, "large", builtApp, &largeBundle);
    const Prepared updated = bench::prepareApp(root, "update", builtApp);

    // A real package holding the shipped bundle, installed as the app would.
    const std::string update = readText(empty.bundle());
    const fs::path package = root / "package";
    temporary.write("package/bundle/main.jsbundle", update);
    temporary.write("package/manifest.json", R"({"label": "bench", "hash": ")" +
                                                 testing_support::sha256Hex(update) +
                                                 R"(", "bundlePath": "bundle/main.jsbundle"})");
    useApp(updated);
    CodePush::install(package.string());

    checkLaunches({&empty, &large}, root / "check.log");
    std::cout << "bundles: empty " << fs::file_size(empty.bundle()) << " bytes, large "
              << fs::file_size(large.bundle()) << " bytes\n";

    benchmark::RegisterBenchmark("launch/app/empty", BM_LaunchApp, &empty)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("launch/bare/empty", BM_LaunchBare, &empty)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("launch/app/large", BM_LaunchApp, &large)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("launch/bare/large", BM_LaunchBare, &large)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("bundleURL/update", BM_BundleURLWithUpdate, &updated)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();

    int benchArgc = static_cast<int>(rest.size());
    benchmark::Initialize(&benchArgc, rest.data());
    // The bundles log through the host's hook; both sides write to /dev/null
    // so that terminal speed does not count.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDERR_FILENO);
    close(null);
    benchmark::RunSpecifiedBenchmarks();
    dup2(saved, STDERR_FILENO);
    close(saved);
    benchmark::Shutdown();
  } catch (const std::exception& e) {
    std::cerr << "launch_bench: " << e.what() << "\n";
    status = 1;
  }
  NSBundle::setMainBundlePathForTesting("");
  return status;
}
