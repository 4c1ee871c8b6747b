#pragma once
#include <filesystem>
#include <string>

namespace bench {

// A copy of the built app bundle with its own empty data folder, so that a
// measurement starts as a fresh install would.
struct PreparedApp {
  std::filesystem::path app;
  std::filesystem::path data;
  std::string bundle() const { return (app / "main.jsbundle").string(); }
};

// Prepares root/name; bundle, when given, replaces the shipped main.jsbundle.
PreparedApp prepareApp(const std::filesystem::path& root, const std::string& name,
                       const std::filesystem::path& builtApp,
                       const std::filesystem::path* bundle = nullptr);

}  // namespace bench
