/*
 * Copies the built app into root/name/Quenmoor.app beside an empty root/name/data folder, then
 * optionally overwrites its main.jsbundle with a given bundle.
 */
#include "PreparedApp.h"

namespace fs = std::filesystem;

namespace bench {

PreparedApp prepareApp(const fs::path& root, const std::string& name, const fs::path& builtApp,
                       const fs::path* bundle) {
  PreparedApp p{root / name / "Quenmoor.app", root / name / "data"};
  fs::create_directories(p.app.parent_path());
  fs::copy(builtApp, p.app, fs::copy_options::recursive);
  fs::create_directories(p.data);
  if (bundle != nullptr) {
    fs::copy_file(*bundle, p.app / "main.jsbundle", fs::copy_options::overwrite_existing);
  }
  return p;
}

}  // namespace bench
