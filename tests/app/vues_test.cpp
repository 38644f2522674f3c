// The views of budget lines as a controller reads them: a line's position (`lines`), each of its
// figures traced to its links (`explain`), and the lines a piece is linked to (`where`), on the
// demo company and on a generated one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/ExplainCommand.h"
#include "app/FiguresCommand.h"
#include "app/GenerateCommand.h"
#include "app/LinesCommand.h"
#include "app/WhereCommand.h"
#include "app/Workspace.h"
#include "host/table/Table.h"
#include "host/ui/ModeleEcran.h"
#include "support/Audit.h"
#include "support/Ecrans.h"
#include "support/TestSession.h"

namespace quarvo {
namespace {

using json = nlohmann::json;

// The position of one line, as `lines --json` gives it.
json ligne(test::TestSession& t, const std::string& budget, const std::string& ident) {
  // Runs `lines --json` over the whole budget and keeps the line with this ident. Only the first
  // project's first budget is searched, so an ident found nowhere else fails the test and returns
  // an empty json.
  app::LinesOptions o;
  o.budget = budget;
  o.json = true;
  std::ostringstream out;
  EXPECT_EQ(app::runLines(t.session(), o, out), 0);
  json tout = json::parse(out.str());
  for (const auto& l : tout["projects"][0]["budgets"][0]["lines"]) {
    if (l["ident"] == ident) return l;
  }
  ADD_FAILURE() << "no line " << ident << " in " << out.str();
  return {};
}

// Reads the consumed figure of one line of budget BU26-0001. It is compared as the exact
// two-decimal text the JSON carries, such as "3600.00".
std::string consomme(test::TestSession& t, const std::string& ident) {
  return ligne(t, "BU26-0001", ident)["consumed"];
}

TEST(VuesTest, AnOrderReceivedAndInvoicedOnTheLinkDocumentIsConsumedOnce) {
  // The same scenario runs once with OPTION9 set to "O" and once with "N". The later checks must
  // therefore hold whether or not goods received are booked.
  for (const char* receptions : {"O", "N"}) {
    SCOPED_TRACE(std::string("goods received booked: ") + receptions);
    // Each pass gets a fresh session, so the option and the documents made in one pass never reach
    // the other.
    test::TestSession t(true);
    t.sql(std::string("UPDATE \"AFSOCI\" SET \"OPTION9\" = '") + receptions + "'");
    {
      host::ModeleEcran m(t.session());
      // Every action below needs the screen open, so a failure here stops the pass at once.
      ASSERT_EQ(m.appeler("QUARVO", "GESTION", {"0000000201", "0000000213", "VMCA"}),
                host::ModeleEcran::Ouverture::Ouverte);
      auto jouer = [&m](const std::string& action) { return test::jouer(m, action); };
      jouer("new LST");
      // Order CF26000003 is listed, validated, turned into a receipt once the question is
      // answered, and that receipt is validated.
      ASSERT_EQ(jouer("cell LST 1 LST_C1 CF26000003"), "ok");
      ASSERT_EQ(jouer("press B_VALID_DOC"), "ok");
      ASSERT_EQ(jouer("press TRANSFORMER_BR"), "ok | dialog Question: Oui Non");
      ASSERT_EQ(jouer("answer Oui"), "ok");
      ASSERT_EQ(jouer("press B_VALID_DOC"), "ok");
      // Received, not invoiced: the order's amount, once.
      EXPECT_EQ(consomme(t, "0000000213"), "3600.00");
      // The same turning step makes the invoice. The screen closes at the end of its scope, before
      // any figure is read.
      ASSERT_EQ(jouer("press TRANSFORMER_FACTURE"), "ok | dialog Question: Oui Non");
      ASSERT_EQ(jouer("answer Oui"), "ok");
      ASSERT_EQ(jouer("press B_VALID_DOC"), "ok");
      EXPECT_EQ(jouer("close"), "ok");
    }
    // Order, receipt and invoice: still one purchase, whatever the booked figures say.
    json l = ligne(t, "BU26-0001", "0000000213");
    EXPECT_EQ(l["committed"], "3600.00");
    EXPECT_EQ(l["consumed"], "3600.00");
    // The balance of 5400.00 only holds if the 3600.00 is taken off once, not once for each
    // document.
    EXPECT_EQ(l["balance"], "5400.00");
    EXPECT_EQ(l["level"], "ok");
    EXPECT_TRUE(test::sansEcart(t.session()));
    // A cancelled link stops counting: the invoice's, then the order's and the receipt's.
    std::ostringstream ignore;
    // The invoice and receipt numbers are made by the screen, so they are read back from the
    // database instead of being written out.
    std::string facture = t.value("QUARVO", "PIECE", "COMPOSANT", "GAPEFAC");
    ASSERT_EQ(app::runCancel(t.session(), "FF", facture, ignore), 0);
    EXPECT_EQ(consomme(t, "0000000213"), "3600.00");  // the receipt counts now
    // The order and the receipt are both cancelled before the next check. The 0.00 then shows that
    // no cancelled link still counts.
    ASSERT_EQ(app::runCancel(t.session(), "CF", "CF26000003", ignore), 0);
    std::string reception = t.value("QUARVO", "PIECE", "COMPOSANT", "GAPEBL");
    ASSERT_EQ(app::runCancel(t.session(), "BF", reception, ignore), 0);
    EXPECT_EQ(consomme(t, "0000000213"), "0.00");
  }
}

TEST(VuesTest, AHeadingLineShowsNoFiguresAndCountsInNoTotal) {
  test::TestSession t(true);
  app::LinesOptions o;
  o.budget = "BU26-0001";
  o.json = true;
  std::ostringstream avant;
  ASSERT_EQ(app::runLines(t.session(), o, avant), 0);
  // The inserted heading row carries 1000.00 in VBUD_D. Totals equal to those read before the
  // insert prove that this figure is left out, not just shown as zero.
  t.sql(R"(INSERT INTO "AFLBUD" ("IDENT", "NUMERO", "DESIG", "STYLE", "VBUD_D")
           VALUES ('0000000290', '0000000201|0', 'Gros œuvre', 1, '1000.00'))");
  std::ostringstream apres;
  ASSERT_EQ(app::runLines(t.session(), o, apres), 0);
  json a = json::parse(avant.str());
  json b = json::parse(apres.str());
  json titre = b["projects"][0]["budgets"][0]["lines"][0];
  EXPECT_EQ(titre["ident"], "0000000290");
  EXPECT_EQ(titre["heading"], true);
  EXPECT_FALSE(titre.contains("budget"));
  EXPECT_EQ(b["projects"][0]["budgets"][0]["totals"], a["projects"][0]["budgets"][0]["totals"]);
}

TEST(VuesTest, ExplainAddsUpToTheStoredFiguresAndNamesADifference) {
  test::TestSession t(true);
  app::GenerateOptions g;
  g.projects = 50;
  g.pieces = 150;
  g.lines = 3;
  app::generate(t.session(), g);
  // Automatic imputation runs and its pending work is executed before the lines are read. Without
  // that, few lines would have links to trace.
  ASSERT_EQ(t.session().appelerModule("QUARVO-IMPUTER_AUTO", nullptr), 0);
  t.session().executerEnAttente();
  std::vector<std::string> lignes;
  {
    host::Table aflbud(nullptr, "VOVOVA", "AFLBUD", "TEST");
    aflbud.ouvrir();
    while (aflbud.lire(1) == 0) lignes.push_back(aflbud.valeur("IDENT").toChaine());
  }
  ASSERT_GT(lignes.size(), 1000u);
  // Every line must trace back to its stored committed figure. Requiring more than a hundred lines
  // with links keeps the equality from being met only by empty lines.
  size_t tracees = 0;
  for (const auto& l : lignes) {
    std::ostringstream out;
    ASSERT_EQ(app::runExplain(t.session(), l, true, out), 0) << out.str();
    json j = json::parse(out.str());
    if (!j["committed"]["links"].empty()) ++tracees;
    EXPECT_EQ(j["committed"]["traced"], j["committed"]["stored"]) << l;
  }
  EXPECT_GT(tracees, 100u);

  // A committed amount no link explains.
  t.sql(R"(UPDATE "AFLBUD" SET "VENG" = '1360.00' WHERE "IDENT" = '0000000211')");
  std::ostringstream texte;
  EXPECT_EQ(app::runExplain(t.session(), "0000000211", false, texte), 1);
  EXPECT_NE(texte.str().find("  DIFFERENCE: VENG holds 1360.00, its links add up to 1350.00: "
                             "10.00 is explained by no link\n"),
            std::string::npos)
      << texte.str();
  std::ostringstream enJson;
  EXPECT_EQ(app::runExplain(t.session(), "0000000211", true, enJson), 1);
  EXPECT_EQ(json::parse(enJson.str())["differences"][0]["difference"], "10.00");
}

TEST(VuesTest, WhereGoesFromAPieceToItsLinesAndNamesItsLinesLinkedNowhere) {
  test::TestSession t(true);
  test::imputerUneCommandeSurDeuxLignes(t);
  std::ostringstream out;
  ASSERT_EQ(app::runWhere(t.session(), "CF", "CF26000001", true, out), 0);
  json j = json::parse(out.str());
  // The order is split over two lines, 720.00 on 0000000211 and 630.00 on 0000000212. Each of its
  // lines is linked, so none is reported as linked nowhere.
  ASSERT_EQ(j["links"].size(), 2u) << out.str();
  EXPECT_EQ(j["links"][0]["line"], "0000000211");
  EXPECT_EQ(j["links"][0]["amount"], "720.00");
  EXPECT_EQ(j["links"][1]["line"], "0000000212");
  EXPECT_EQ(j["links"][1]["amount"], "630.00");
  EXPECT_TRUE(j["linkedNowhere"].empty());
  // The plumbing link gone: its line is linked nowhere, and the text says why.
  t.sql(R"(DELETE FROM "QUARVO" WHERE "AFLBUD_IDENT" = '0000000212')");
  std::ostringstream texte;
  ASSERT_EQ(app::runWhere(t.session(), "GAPECOM", "0000000401", false, texte), 0);
  EXPECT_NE(texte.str().find("Linked to 1 budget line(s):"), std::string::npos) << texte.str();
  EXPECT_NE(texte.str().find("Lines linked nowhere:\nLine  Article     Quantity  Amount  Why\n"
                             "2     ROBINET-EQ  2         630.00  no link on a line of its "
                             "service in project AFF001\n"),
            std::string::npos)
      << texte.str();
  // An unknown piece number throws a usage error rather than returning a code.
  EXPECT_THROW(app::runWhere(t.session(), "CF", "CF99999999", false, texte), app::UsageError);
}

}  // namespace
}  // namespace quarvo
