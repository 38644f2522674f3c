// "quarvo impute --review": the imputation selection screen driven to its proposal, then a
// script's actions.
#include <gtest/gtest.h>

#include <sstream>

#include "app/ImputeCommand.h"
#include "app/Workspace.h"
#include "host/table/Table.h"
#include "support/TestSession.h"

namespace quarvo {
namespace {

int64_t liens() {
  host::Table t(nullptr, "VOVOVA", "QUARVO", "TEST");
  t.effacerCriteres();
  return t.compter();
}

TEST(ImputeReviewTest, TheProposalIsPrintedAndAScriptValidatesIt) {
  test::TestSession t(true);
  app::ImputeOptions o;
  o.review = true;
  o.kind = "C";
  o.project = "AFF001";
  std::istringstream rien;
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(app::runImputeReview(t.session(), o, rien, out, err), 0) << out.str() << err.str();
  EXPECT_NE(out.str().find("GAPECOM CF26000003 (0000000403)  HT 3600.00\n"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("    -> budget line 0000000213  qty 80  HT 3600.00\n"),
            std::string::npos);
  EXPECT_NE(out.str().find("Pieces pointed: 2; imputable: 2; in error: 0 (nothing written)"),
            std::string::npos);
  EXPECT_EQ(liens(), 0);

  // A script answers the pointing's question itself, unticks a piece, validates.
  o.script = "-";
  std::istringstream script(
      "answer 1\n"
      "cell LST 1 LST_C5 N\n"
      "press VALID\n"
      "answer Oui\n"
      "press TERMINE\n");
  std::ostringstream out2;
  ASSERT_EQ(app::runImputeReview(t.session(), o, script, out2, err), 0) << out2.str();
  EXPECT_NE(out2.str().find("Link rows written: 1 new (linked amount 3600.00)"), std::string::npos)
      << out2.str();
  EXPECT_EQ(liens(), 1);
}

TEST(ImputeReviewTest, PiecesLeftInErrorNeedAttentionInEveryFormOfTheCommand) {
  // A second electrical line in budget BU26-0001: without arbitration, order CF26000001 finds
  // two lines of its service and is in error.
  test::TestSession t(true);
  t.sql(R"(CREATE TEMP TABLE l AS SELECT * FROM "AFLBUD" WHERE "IDENT" = '0000000211';
           UPDATE l SET "IDENT" = '0000000216', "NUMERO" = '0000000201|6';
           INSERT INTO "AFLBUD" SELECT * FROM l; DROP TABLE l;)");
  app::ImputeOptions o;
  o.kind = "C";
  o.project = "AFF001";
  std::istringstream rien;
  std::ostringstream out;
  o.dryRun = true;
  EXPECT_EQ(app::runImpute(t.session(), o, out), 1) << out.str();
  EXPECT_NE(out.str().find("in error: 1;"), std::string::npos) << out.str();
  o.dryRun = false;
  o.review = true;
  EXPECT_EQ(app::runImputeReview(t.session(), o, rien, out, out), 1) << out.str();
  // A script that imputes the sound piece: the one in error is said, and counted in the exit.
  o.script = "-";
  std::istringstream script("answer 1\npress VALID\nanswer Oui\n");
  std::ostringstream revue;
  EXPECT_EQ(app::runImputeReview(t.session(), o, script, revue, revue), 1) << revue.str();
  EXPECT_NE(revue.str().find("Link rows written: 1 new (linked amount 3600.00)\n"
                             "Pieces in error, left out of the imputation: 1\n"),
            std::string::npos)
      << revue.str();
  o.review = false;
  o.script.reset();
  std::ostringstream selection;
  EXPECT_EQ(app::runImpute(t.session(), o, selection), 1) << selection.str();
  EXPECT_NE(selection.str().find("Pieces pointed: 1; imputed: 0; in error: 1;"), std::string::npos)
      << selection.str();
  // With arbitration nothing is left in error.
  o.arbitration = true;
  std::ostringstream arbitree;
  EXPECT_EQ(app::runImpute(t.session(), o, arbitree), 0) << arbitree.str();
  EXPECT_EQ(liens(), 2);
}

TEST(ImputeReviewTest, TheLinesTheArbitrationMakesAreNamed) {
  // The masonry line is gone: its orders' service has no line left in budget BU26-0001.
  test::TestSession t(true);
  t.sql(R"(DELETE FROM "AFLBUD" WHERE "IDENT" = '0000000213')");
  app::ImputeOptions o;
  o.kind = "C";
  o.project = "AFF001";
  o.arbitration = true;
  o.dryRun = true;
  std::ostringstream apercu;
  EXPECT_EQ(app::runImpute(t.session(), o, apercu), 0) << apercu.str();
  EXPECT_NE(apercu.str().find("1 budget line(s) would be created under arbitration"),
            std::string::npos)
      << apercu.str();
  o.dryRun = false;
  std::ostringstream out;
  EXPECT_EQ(app::runImpute(t.session(), o, out), 0) << out.str();
  EXPECT_NE(out.str().find("1 budget line(s) created under arbitration, for services their "
                           "budget had no line for:\n"),
            std::string::npos)
      << out.str();
  std::string cree = t.value("AFLBUD", "IDENT", "NUMERO", "0000000201|");
  EXPECT_NE(out.str().find(cree + "   AFF001   BU26-0001  SST-MACO  Sous-traitance maçonnerie"),
            std::string::npos)
      << out.str();
  // Run again: the line is there now, and nothing is said of it.
  std::ostringstream encore;
  app::runImpute(t.session(), o, encore);
  EXPECT_EQ(encore.str().find("created"), std::string::npos) << encore.str();
}

TEST(ImputeReviewTest, UsageErrors) {
  test::TestSession t(true);
  std::istringstream rien;
  std::ostringstream out;
  app::ImputeOptions o;
  o.review = true;
  o.dryRun = true;
  EXPECT_THROW(app::runImputeReview(t.session(), o, rien, out, out), app::UsageError);
  o.dryRun = false;
  o.to = "";
  EXPECT_THROW(app::runImputeReview(t.session(), o, rien, out, out), app::UsageError);
  o.to.reset();
  o.script = "-";
  std::istringstream mauvais("press VALID\nvalider\n");
  EXPECT_THROW(app::runImputeReview(t.session(), o, mauvais, out, out), app::UsageError);
}

}  // namespace
}  // namespace quarvo
