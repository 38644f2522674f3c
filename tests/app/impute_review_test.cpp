// "quarvo impute --review": the imputation selection screen driven to its proposal, then a
// script's actions.
#include <gtest/gtest.h>

#include <sstream>

#include "app/ImputeCommand.h"
#include "app/Workspace.h"
#include "host/table/Table.h"
#include "support/Audit.h"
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
  const std::string colonnes =
      R"("AFEBUD_IDENT", "DESIG", "STYLE", "AFAFFA_IDENT", "AFAFFA_CODE", "AFEBUD_PIECE",
         "AFPRES_IDENT", "AFPRES_CODE", "UNITE", "APPRO", "DATE_DEBUT", "DATE_FIN", "CHAPITRE2",
         "QBUD", "VBUD_D", "VENG", "VREA", "VRAF", "AFFECTE", "HBUD", "HREA", "HRAF", "AVT")";
  t.sql(R"(INSERT INTO "AFLBUD" ("IDENT", "NUMERO", )" + colonnes +
        R"() SELECT '0000000216', '0000000201|6', )" + colonnes +
        R"( FROM "AFLBUD" WHERE "IDENT" = '0000000211')");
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

TEST(ImputeReviewTest, APieceTakingALineHighIsMarkedNamedAndUnderTheStopRefused) {
  test::TestSession t(true);
  // Masonry 213 budgets 9,000.00 (order CF26000003: 40 %); the rental line 234 budgets 360.00
  // (order CF26000004: 100 %).
  t.sql(R"(INSERT INTO "QUARVO_SEUILS" ("IDENT", "ATTENTION", "CRITIQUE", "DEPASSE")
           VALUES ('DEMO', 10, 30, 40))");
  app::ImputeOptions o;
  o.kind = "C";
  o.dryRun = true;
  std::ostringstream apercu;
  app::runImpute(t.session(), o, apercu);
  EXPECT_NE(apercu.str().find("GAPECOM CF26000003 (0000000403)  HT 3600.00  takes a budget line "
                              "to critical\n"),
            std::string::npos)
      << apercu.str();
  EXPECT_NE(apercu.str().find("CF26000004 (0000000404)  HT 360.00  takes a budget line to "
                              "overrun\n"),
            std::string::npos);
  EXPECT_EQ(apercu.str().find("CF26000001 (0000000401)  HT 1350.00  takes"), std::string::npos);

  // The stop on: those pieces are refused whole, in error, with their error row; the others go.
  t.sql(R"(UPDATE "QUARVO_SEUILS" SET "CRITIQUE" = 30, "DEPASSE" = 39, "ARRET" = 'O')");
  o.dryRun = false;
  std::ostringstream arret;
  EXPECT_EQ(app::runImpute(t.session(), o, arret), 1) << arret.str();
  EXPECT_NE(arret.str().find("; in error: 2;"), std::string::npos) << arret.str();
  EXPECT_NE(arret.str().find("2 piece(s) refused: they would take a budget line past its budget"),
            std::string::npos);
  EXPECT_EQ(t.value("IMM_ERREUR", "CMT", "CODE", "CF26000003"),
            "La ligne budgétaire 0000000213 dépasserait son budget avec cette pièce : consommé "
            "3600.00 pour un budget de 9000.00 (plus de 39 %). La société refuse les dépassements "
            ": la pièce n'est pas rattachée.");
  EXPECT_EQ(t.value("QUARVO", "IDENT", "PIECE", "CF26000003"), "<none>");
  EXPECT_NE(t.value("QUARVO", "IDENT", "PIECE", "CF26000001"), "<none>");
  // The lines the run took past a threshold are named.
  EXPECT_NE(arret.str().find("budget line(s) this run took past a threshold:"), std::string::npos);
  EXPECT_NE(arret.str().find("0000000211   AFF001   BU26-0001  Matériel électrique"),
            std::string::npos)
      << arret.str();

  // The stop off: nothing is refused for a budget.
  t.sql(R"(UPDATE "QUARVO_SEUILS" SET "ARRET" = 'N')");
  std::ostringstream libre;
  EXPECT_EQ(app::runImpute(t.session(), o, libre), 0) << libre.str();
  EXPECT_NE(t.value("QUARVO", "IDENT", "PIECE", "CF26000003"), "<none>");
  EXPECT_TRUE(test::sansEcart(t.session()));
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
