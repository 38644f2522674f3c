// Nothing above the SQLite store speaks SQLite: no call of its library, none of its own words
// of SQL, no name of its classes. The store's own files (src/host/table/Sqlite*), the factory
// that picks a store (Bases.cpp), the store's own tests (tests/host/sqlite_*, their data
// tests/data/sqlite-*) and the benchmarks' floors (bench/, not read here) may.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/TestSession.h"

namespace quarvo::host {
namespace {

namespace fs = std::filesystem;

bool permis(const fs::path& relatif) {
  const std::string chemin = relatif.generic_string();
  const std::string nom = relatif.filename().string();
  return (chemin.rfind("src/host/table/", 0) == 0 &&
          (nom.rfind("Sqlite", 0) == 0 || nom == "Bases.cpp")) ||
         chemin.rfind("tests/host/sqlite_", 0) == 0 || chemin.rfind("tests/data/sqlite-", 0) == 0 ||
         chemin == "tests/host/store_neutral_test.cpp";
}

TEST(StoreNeutralTest, NoSqliteAboveItsStore) {
  // The library and its tool, its own tables and words, the functions only it has, the row id
  // it gives, floating-point comparisons of amounts, and its store's classes.
  static const std::regex sqlite(
      R"(sqlite3|SQLITE_|sqlite_|\bPRAGMA\b|INSERT OR (IGNORE|REPLACE|ABORT|FAIL|ROLLBACK)\b|\bREPLACE INTO\b|BEGIN (IMMEDIATE|EXCLUSIVE|DEFERRED)\b|)"
      R"(\browid\b|\bROWID\b|_rowid_|\bGLOB\b|\binstr\(|\bprintf\('|\bifnull\(|\bgroup_concat\(|)"
      R"(\bjulianday\(|\bstrftime\('|AS REAL\b|host/table/Sqlite|\bSqlite(Database|Store)\b)");
  const fs::path racine = test::sourceDir();
  std::string trouve;
  int lus = 0;
  for (const char* dossier : {"src", "tests", "db"}) {
    for (const auto& entree : fs::recursive_directory_iterator(racine / dossier)) {
      const fs::path& chemin = entree.path();
      const std::string ext = chemin.extension().string();
      if (!entree.is_regular_file() ||
          (ext != ".cpp" && ext != ".h" && ext != ".sql" && ext != ".tsv")) {
        continue;
      }
      fs::path relatif = fs::relative(chemin, racine);
      if (permis(relatif)) continue;
      ++lus;
      std::ifstream in(chemin);
      std::string ligne;
      for (int n = 1; std::getline(in, ligne); ++n) {
        if (std::regex_search(ligne, sqlite)) {
          trouve += relatif.generic_string() + ":" + std::to_string(n) + ": " + ligne + "\n";
        }
      }
    }
  }
  EXPECT_GT(lus, 200);
  EXPECT_EQ(trouve, "");
}

}  // namespace
}  // namespace quarvo::host
