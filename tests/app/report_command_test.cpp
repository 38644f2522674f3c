/*
 * Drives app::runReport and app::reportDemo on the session of a ReportFixture, setting options as
 * the command line would, then checks the outputs by reading the text export, unzipping the
 * workbook and running pdftotext on the printing. Each test builds its own fixture, so no test
 * depends on another's files. runReport returns 0 when the report is written and 1 when the screen
 * refuses the selection, and it throws app::UsageError for options it cannot read. The lines it
 * writes to `out` name each output as it is produced.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/ReportCommand.h"
#include "app/Workspace.h"
#include "quarvo/report/ReportFixture.h"

namespace quarvo {
namespace {

using app::ReportOptions;
using app::ReportPaths;
using test::ReportFixture;

TEST(ReportCommandTest, PrintsAndExportsTheSelectionGivenOnTheCommandLine) {
  ReportFixture f;
  ReportOptions o;
  // The two bounds use different forms, yyyy-mm-dd and dd/mm/yyyy; the run returning 0 shows that
  // both are read.
  o.from = "2026-04-01";
  o.to = "31/12/2026";
  o.budget = "0000000202";
  o.options = "11100";
  o.print = (f.t().dir() / "out" / "suivi.pdf").string();
  o.exports = {(f.t().dir() / "out" / "suivi.txt").string(),
               (f.t().dir() / "out" / "suivi.xlsx").string()};
  std::ostringstream out;
  // Filled through the pointer given to runReport; the test compares its pdf path with the one
  // asked for.
  ReportPaths paths;
  ASSERT_EQ(app::runReport(f.t().session(), o, out, &paths), 0);
  // The order is fixed: each export in the order of o.exports, and the printing last.
  EXPECT_EQ(out.str(), "report exported to " + o.exports[0] + "\nreport exported to " +
                           o.exports[1] + "\nreport printed to " + *o.print + "\n");
  EXPECT_TRUE(std::filesystem::exists(o.exports[1]));  // one command, each output
  EXPECT_EQ(paths.pdf, *o.print);
  std::string exported = ReportFixture::lire(o.exports[0]);
  EXPECT_NE(exported.find("AFF002\tRéseau d'eau potable — hameau de Sainte-Hélène\tMANUEL"),
            std::string::npos);
  // AFF001 is in the fixture's data but not under budget 0000000202, so its absence shows the
  // budget filter applies to the export.
  EXPECT_EQ(exported.find("AFF001"), std::string::npos);  // only the chosen budget
  std::string pdf = ReportFixture::commande("pdftotext '" + *o.print + "' -");
  EXPECT_NE(pdf.find("Budget MANUEL"), std::string::npos);
  EXPECT_EQ(pdf.find("Budget BU26-0001"), std::string::npos);
  // The report command opens its screen and must close it before returning.
  EXPECT_EQ(f.t().session().fenetresOuvertes(), 0u);  // the screen is closed afterwards
}

TEST(ReportCommandTest, BadOptionsAndRefusals) {
  ReportFixture f;
  std::ostringstream out;
  ReportOptions bad;
  bad.options = "1110";
  EXPECT_THROW(app::runReport(f.t().session(), bad, out), app::UsageError);
  // Each bad value is cleared before the next one is set, so each EXPECT_THROW fails on exactly
  // one option.
  bad.options.clear();
  bad.criterion = "AFXYZ";
  EXPECT_THROW(app::runReport(f.t().session(), bad, out), app::UsageError);
  bad.criterion.clear();
  bad.from = "32/01/2026";
  EXPECT_THROW(app::runReport(f.t().session(), bad, out), app::UsageError);
  bad.from.clear();
  bad.budget = "0000009999";
  EXPECT_THROW(app::runReport(f.t().session(), bad, out), app::UsageError);

  // The screen refuses a period past the fiscal year: nothing written, a failed run.
  ReportOptions late;
  // Unlike the options above, this date reads; the refusal comes from the screen, so it is exit 1
  // and not a UsageError.
  late.to = "15/01/2027";
  late.exports = {(f.t().dir() / "late.txt").string()};
  EXPECT_EQ(app::runReport(f.t().session(), late, out), 1);
  EXPECT_FALSE(std::filesystem::exists(late.exports[0]));
  // The refusal shows only in the UI transcript; the test looks for the marker [100] and nothing
  // else.
  EXPECT_NE(f.t().ui().transcriptText().find("[100]"), std::string::npos);
}

TEST(ReportCommandTest, TheDemoFollowUpIsPrintedAndExported) {
  ReportFixture f;
  // The demo picks the folder's file names itself: suivi_achats.pdf and suivi_achats.xlsx.
  ReportPaths paths = app::reportDemo(f.t().session(), f.t().dir() / "demo");
  EXPECT_EQ(paths.pdf, f.t().dir() / "demo" / "suivi_achats.pdf");
  EXPECT_EQ(paths.exported, f.t().dir() / "demo" / "suivi_achats.xlsx");
  std::string pdf = ReportFixture::commande("pdftotext '" + paths.pdf.string() + "' -");
  EXPECT_NE(pdf.find("Récapitulatif par Client"), std::string::npos);
  EXPECT_NE(pdf.find("Commune de Belleville-sur-Orne"), std::string::npos);
}

TEST(ReportCommandTest, LevelsAddAColumnToTheExportsAndAMarkToThePrinting) {
  ReportFixture f;
  ReportOptions o;
  o.from = "01/04/2026";
  o.to = "31/12/2026";
  o.project = "AFF001";
  o.options = "11100";
  o.levels = true;
  o.print = (f.t().dir() / "niveaux.pdf").string();
  o.exports = {(f.t().dir() / "niveaux.txt").string(), (f.t().dir() / "niveaux.xlsx").string()};
  std::ostringstream out;
  ASSERT_EQ(app::runReport(f.t().session(), o, out), 0) << out.str();
  // The text: the level last, on every row of its line; the rental line 214 (1,800.00 budgeted,
  // 3,000.00 invoiced) is overrun, the plumbing line untouched is ok.
  std::string texte = ReportFixture::lire(o.exports[0]);
  // The header row ends with V_NIVEAU after V_SOLDE, and rows end with \r\n.
  EXPECT_NE(texte.find("\tFACTURE\tV_SOLDE\tV_NIVEAU\r\n"), std::string::npos) << texte;
  size_t lignes214 = 0;
  // Each "LOC-ENG\t" starts one row of the rental line; the row's last 8 characters before \r\n
  // must be "\toverrun" (a tab plus 7 letters).
  for (size_t at = texte.find("LOC-ENG\t"); at != std::string::npos;
       at = texte.find("LOC-ENG\t", at + 1)) {
    size_t fin = texte.find("\r\n", at);
    EXPECT_EQ(texte.substr(fin - 8, 8), "\toverrun") << texte.substr(at, fin - at);
    ++lignes214;
  }
  // The rental line gives exactly three rows in this selection.
  EXPECT_EQ(lignes214, 3u) << texte;
  EXPECT_NE(texte.find("MAT-PLOM\t1) Fournitures de plomberie"), std::string::npos);
  // The workbook colours the column by conditional formatting.
  std::string feuille =
      ReportFixture::commande("unzip -p '" + o.exports[1] + "' xl/worksheets/sheet1.xml");
  // Column S holds the level; the range starts at S2 because row 1 is the header.
  EXPECT_NE(feuille.find("<conditionalFormatting sqref=\"S2:S"), std::string::npos) << feuille;
  EXPECT_NE(feuille.find("<formula>\"overrun\"</formula>"), std::string::npos);
  // The printing marks the line beside its designation.
  std::string pdf = ReportFixture::commande("pdftotext '" + *o.print + "' -");
  EXPECT_NE(pdf.find("2) LOC-ENG - Location de nacelle élévatrice ▲ dépassement"),
            std::string::npos)
      << pdf;
  EXPECT_EQ(pdf.find("MAT-PLOM - Fournitures de plomberie ▲"), std::string::npos);

  // Without the levels, no column and no mark.
  o.levels = false;
  ASSERT_EQ(app::runReport(f.t().session(), o, out), 0) << out.str();
  EXPECT_EQ(ReportFixture::lire(o.exports[0]).find("V_NIVEAU"), std::string::npos);
  EXPECT_EQ(ReportFixture::commande("pdftotext '" + *o.print + "' -").find("▲"), std::string::npos);
}

}  // namespace
}  // namespace quarvo
