/*
 * Checks the ZUMNDOC numbering procedures, which hand out ten-character identifiers for a table.
 * ATTRIBUE_NUMERO writes a number into the referenced field, and VALIDE_NUMERO confirms it.
 * Numbers must start above the table's highest existing IDENT and accept their parameters in
 * either order. A number never handed out must not be confirmed, and numbers must stay distinct
 * when several processes draw from the same database.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

#include "host/automate/Automate.h"
#include "host/table/Bases.h"
#include "support/TestSession.h"

namespace quarvo::suite {
namespace {

using namespace host;

// Draws one number, confirms it and returns it. It returns "failed" or "unconfirmed" when a step
// returns nonzero; both markers differ in length from a ten-character number.
std::string attribuer(Session& s, const std::string& table) {
  Field ident("ID", "", "", 4, Kind::Chaine, Valeur::chaine(""), nullptr);
  EvtParamRef evt{val("VOVOVA"), val("NUMEROS"), val(table), val(""), val(10), ref(ident)};
  if (s.appelerProcedure("ZUMNDOC", "ATTRIBUE_NUMERO", &evt) != 0) return "failed";
  EvtParamRef confirm{val("VOVOVA"), val("NUMEROS"), val(table), val(""), val(10), ref(ident)};
  if (s.appelerProcedure("ZUMNDOC", "VALIDE_NUMERO", &confirm) != 0) return "unconfirmed";
  return ident.text();
}

TEST(ZumndocTest, NumbersStartAboveExistingRowsAndTakeEitherParameterOrder) {
  test::TestSession t;
  t.sql(R"(INSERT INTO "QUARVO" ("IDENT") VALUES ('0000000041'), ('0000000007'))");
  // The next number follows the highest existing IDENT, 0000000041, not the last one inserted,
  // 0000000007, so it is 42.
  EXPECT_EQ(attribuer(t.session(), "QUARVO"), "0000000042");
  // The order used by the link document: width first, base last.
  Field ident("ID", "", "", 4, Kind::Chaine, Valeur::chaine(""), nullptr);
  EvtParamRef evt{val(10), val(""), val("QUARVO"), val("NUMEROS"), val("VOVOVA"), ref(ident)};
  EXPECT_EQ(t.session().appelerProcedure("ZUMNDOC", "ATTRIBUE_NUMERO", &evt), 0);
  EXPECT_EQ(ident.text(), "0000000043");
  // A number never given out is not confirmed.
  EvtParamVal bogus{val("VOVOVA"), val("NUMEROS"), val("QUARVO"),
                    val(""),       val(10),        val("0000009999")};
  EXPECT_EQ(t.session().appelerProcedure("ZUMNDOC", "VALIDE_NUMERO", &bogus), 1);
}

TEST(ZumndocTest, FourProcessesAtOnceNeverGetTheSameNumber) {
  test::TestSession t;
  const int perProcess = 120;
  auto dbFile = t.adresse();
  std::vector<std::pair<pid_t, std::filesystem::path>> children;
  // Three forked children plus this process make four drawers of 120 numbers each, all on the same
  // database file.
  for (int k = 0; k < 3; ++k) {
    auto outFile = t.dir() / ("child" + std::to_string(k) + ".txt");
    pid_t child = fork();
    if (child == 0) {
      // The child opens its own connection, as another program would.
      ScriptedDriver ui;
      auto db = ouvrirBase(dbFile, false);
      Session s(*db, ui, "DEMO", "child");
      Session::Scope scope(s);
      std::ofstream out(outFile);
      for (int i = 0; i < perProcess; ++i) out << attribuer(s, "AFLBUD") << "\n";
      out.close();
      // _exit ends the child without running the exit handlers and static destructors it inherited
      // from the test process.
      _exit(0);
    }
    children.emplace_back(child, outFile);
  }
  std::vector<std::string> mine;
  for (int i = 0; i < perProcess; ++i) mine.push_back(attribuer(t.session(), "AFLBUD"));
  std::set<std::string> all(mine.begin(), mine.end());
  size_t theirs = 0;
  for (const auto& [child, outFile] : children) {
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(outFile);
    std::string line;
    while (std::getline(in, line)) {
      // A length of 10 rules out the "failed" and "unconfirmed" markers.
      EXPECT_EQ(line.size(), 10u) << line;
      all.insert(line);
      ++theirs;
    }
  }
  EXPECT_EQ(theirs, static_cast<size_t>(3 * perProcess));
  // 480 distinct values across the four processes means no number was handed out twice.
  EXPECT_EQ(all.size(), static_cast<size_t>(4 * perProcess));
}

}  // namespace
}  // namespace quarvo::suite
