// Which data folder the program takes: the override, the installed folder beside the program,
// the source folder it was built from, in that order; a folder without a schema is passed over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/Workspace.h"

namespace {

namespace fs = std::filesystem;
using quarvo::app::DataDirPlaces;
using quarvo::app::resolveDataDir;

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("quarvo-datadir-" + std::to_string(rd()));
    fs::create_directories(root_ / "prefix/bin");
    fs::create_directories(root_ / "source/db");
    places_.executable = root_ / "prefix/bin/quarvo";
    places_.installed = "../share/quarvo";
    places_.built = root_ / "source/db";
  }
  void TearDown() override { fs::remove_all(root_); }
  static void schemaIn(const fs::path& dir) {
    fs::create_directories(dir);
    std::ofstream(dir / "schema.sql") << "CREATE TABLE T(X);\n";
  }

  fs::path root_;
  DataDirPlaces places_;
};

TEST_F(DataDirTest, InstalledFolderComesBeforeTheSourceFolder) {
  schemaIn(root_ / "source/db");
  EXPECT_EQ(resolveDataDir(places_), root_ / "source/db");  // run where it was built

  schemaIn(root_ / "prefix/share/quarvo");
  EXPECT_EQ(resolveDataDir(places_), root_ / "prefix/share/quarvo");  // no ".." left in it

  places_.override = (root_ / "elsewhere").string();
  EXPECT_EQ(resolveDataDir(places_), root_ / "elsewhere");  // taken even without a schema
}

TEST_F(DataDirTest, FolderWithoutSchemaIsPassedOver) {
  // An installed folder left without its schema does not hide the source folder's.
  fs::create_directories(root_ / "prefix/share/quarvo/screens");
  schemaIn(root_ / "source/db");
  EXPECT_EQ(resolveDataDir(places_), root_ / "source/db");

  // Nothing usable anywhere: the installed folder, where an installed program looks, so that
  // what is missing is named there and not in a source folder that may be gone.
  fs::remove(root_ / "source/db/schema.sql");
  EXPECT_EQ(resolveDataDir(places_), root_ / "prefix/share/quarvo");

  // The program's folder unknown: the source folder all the same.
  places_.executable.clear();
  EXPECT_EQ(resolveDataDir(places_), root_ / "source/db");
}

}  // namespace
