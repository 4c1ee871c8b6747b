/*
 * Checks that each object file named in APP_OBJECTS, separated by '|', has no load-time
 * initialiser, and that exactly two were checked.
 */
#include <testing/ElfSections.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(LoadTimeTest, TheShellsObjectFilesCarryNoLoadTimeInitialiser) {
#ifdef QUENMOOR_SANITIZE
  GTEST_SKIP() << "the sanitizers add their own initialiser to every object file";
#else
  std::stringstream objects(APP_OBJECTS);
  std::string object;
  int checked = 0;
  while (std::getline(objects, object, '|')) {
    EXPECT_FALSE(testing_support::hasLoadTimeInitialisers(object)) << object;
    ++checked;
  }
  EXPECT_EQ(checked, 2) << "main.cpp and AppDelegate.cpp";
#endif
}

}  // namespace
