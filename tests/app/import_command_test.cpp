/*
 * Drives the import command from its options and checks what it prints, what it writes to the
 * database and which files it leaves. A single TestSession holds the database, the window
 * transcript and the working folder, and each test runs its steps in order because each step finds
 * the pieces, error rows and files the previous one left. A run returns 1 when any error was found
 * and 0 otherwise. The budget tests set thresholds in QUARVO_SEUILS and show that, with ARRET set
 * to 'O', a piece that would push a budget line past the last threshold is refused whole while the
 * rest of its file goes in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/ImportCommand.h"
#include "app/Workspace.h"
#include "quarvo/import/ImportSupport.h"
#include "support/Audit.h"

namespace quarvo {
namespace {

namespace fs = std::filesystem;
using test::requete;

// The demo import files, copied into the test's folder.
app::ImportOptions fichiersDemo(test::TestSession& t) {
  // Copies the four demo files into the session's folder and points the options at the copies, so
  // the import and the later fs::remove act only on those copies and never on the source tree;
  // fs::copy_file throws if a target exists, so this is called once per session.
  app::ImportOptions o;
  for (const char* kind : {"df", "cf", "bf", "ff"}) {
    fs::copy_file(test::sourceDir() / "db" / "demo" / (std::string(kind) + "_achats.txt"),
                  t.dir() / (std::string(kind) + "_achats.txt"));
  }
  o.df = (t.dir() / "df_achats.txt").string();
  o.cf = (t.dir() / "cf_achats.txt").string();
  o.bf = (t.dir() / "bf_achats.txt").string();
  o.ff = (t.dir() / "ff_achats.txt").string();
  return o;
}

// The steps form one sequence: control, import, import again, unattended import, then an empty
// run, each relying on the data and files the step before left behind.
TEST(ImportCommandTest, DemoFilesAreControlledThenImportedWithTheirErrorsListed) {
  test::TestSession t(true);
  app::ImportOptions o = fichiersDemo(t);
  o.checkOnly = true;
  std::ostringstream out;
  // Returns 1 because errors were found; the stream carries only the count and a pointer to the
  // list, since the table itself goes to the window's transcript.
  EXPECT_EQ(app::runImport(t.session(), o, out), 1);
  // The window's error list shows the errors, once, as an aligned table; the command adds no
  // second copy of it.
  EXPECT_EQ(out.str(), "Errors of this run: 6, the error list above\n");
  std::string shown = t.ui().transcriptText();
  // Counts the heading's occurrences by restarting each search one character past the last hit, so
  // a table shown twice gives 2.
  auto lists = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("Liste des erreurs"); at != std::string::npos;
         at = text.find("Liste des erreurs", at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(lists(shown), 1u) << shown;
  // The expected rows include their column padding, so a change in alignment fails the find just
  // as a change of wording would.
  for (const char* row :
       {"IDENT       COMPOSANT     CODE        DESIG                               CMT\n",
        "0000000001  IMM_PIECE_DF  DF26100002  Devis fournisseur no DF26100002     Code article "
        "<NACELLE-XXL> inexistant\n",
        "0000000002  IMM_PIECE_CF  CF26100003  Commande fournisseur no CF26100003  Date de pièce "
        "supérieure au mois en cours\n",
        "0000000004  IMM_PIECE_BF  BR26100002  Bon de réception no BR26100002      Code budget "
        "<BU-INCONNU> inexistant\n",
        "0000000005  IMM_PIECE_FF  FA26100003  Facture fournisseur no FA26100003   Code "
        "fournisseur <INCONNU> inexistant"}) {
    EXPECT_NE(shown.find(row), std::string::npos) << row;
  }
  // The comparison is on text, and it orders identifiers like numbers only because they are
  // zero-padded to ten digits; a count of 0 shows the control wrote no order.
  EXPECT_EQ(requete(t, R"(SELECT COUNT(*) FROM "GAPECOM" WHERE "IDENT" > '0000001000')"), "0\n");

  // Imported: the sound pieces are created, every file (each has a faulty piece) stays.
  o.checkOnly = false;
  std::ostringstream imported;
  // Clearing the transcript keeps the find below to this run's output.
  t.ui().clear();
  // Still 1: each file has a faulty piece. The six rows the control left in the error list are
  // reported apart, as rows of earlier runs.
  EXPECT_EQ(app::runImport(t.session(), o, imported), 1);
  EXPECT_NE(t.ui().transcriptText().find("0000000007  IMM_PIECE_DF"), std::string::npos);
  // The control's rows wait for the automatic report: this run's are said apart, with what it
  // created.
  EXPECT_EQ(imported.str(),
            "Errors of this run: 6\n"
            "Kind          Piece       Error\n"
            "IMM_PIECE_DF  DF26100002  Code article <NACELLE-XXL> inexistant\n"
            "IMM_PIECE_CF  CF26100003  Date de pièce supérieure au mois en cours\n"
            "IMM_PIECE_CF  CF26100003  La date de la pièce (15/01/2027) dépasse la fin de "
            "l'affaire <AFF001> (31/12/2026) !\n"
            "IMM_PIECE_BF  BR26100002  Code budget <BU-INCONNU> inexistant\n"
            "IMM_PIECE_FF  FA26100003  Code fournisseur <INCONNU> inexistant\n"
            "IMM_PIECE_FF  FA26100003  Taux de TVA <19.6> inexistant\n"
            "6 error row(s) of earlier runs still wait in the error list for the next automatic "
            "import's report\n"
            "Pieces created: 6; already there, left as they were: 0\n");
  // Again: every sound piece is there already.
  std::ostringstream encore;
  // Only the counts are checked here: all six sound pieces are found already present and none is
  // created a second time.
  app::runImport(t.session(), o, encore);
  EXPECT_NE(encore.str().find("Pieces created: 0; already there, left as they were: 6\n"),
            std::string::npos)
      << encore.str();
  // Lists the six pieces created from the four files, taken from the four tables in turn.
  EXPECT_EQ(requete(t, R"(SELECT "NUMERO_DOC" FROM "GAPEDEV" WHERE "IDENT" > '0000001000'
                         UNION ALL SELECT "NUMERO_DOC" FROM "GAPECOM" WHERE "IDENT" > '0000001000'
                         UNION ALL SELECT "NUMERO_DOC" FROM "GAPEBL" WHERE "IDENT" > '0000001000'
                         UNION ALL SELECT "NUMERO_DOC" FROM "GAPEFAC" WHERE "IDENT" > '0000001000')"),
            "DF26100001\nCF26100001\nCF26100002\nBR26100001\nAV26100002\nFA26100001\n");
  // The ff file still holds a faulty piece, so it is left in place, and the unattended run below
  // is pointed at it.
  EXPECT_TRUE(fs::exists(o.ff));

  // Unattended, from the settings: the errors go to the day's report.
  t.sql("UPDATE \"AFPARA\" SET \"PARAM2\" = '" + o.ff +
        "' WHERE \"CODE\" = 'IMPORT_06';"
        "UPDATE \"AFPARA\" SET \"PARAM1\" = 'N' WHERE \"CODE\" IN ('IMPORT_03', 'IMPORT_04', "
        "'IMPORT_05')");
  // No path is set on these options: with automatique set, the files come from the AFPARA rows
  // updated just above.
  app::ImportOptions automatique;
  automatique.automatique = true;
  std::ostringstream report;
  EXPECT_EQ(app::runImport(t.session(), automatique, report), 1);
  // rfind from position 0 can only match at position 0, so this is a starts-with test; the
  // report's name goes on past the fixed prefix.
  EXPECT_EQ(report.str().rfind("errors were found: report written to " + t.dir().string() +
                                   "/VOVOVA/DEMO.$so/rapports/ierreurs_ach_",
                               0),
            0u)
      << report.str();
  // Options naming no file and without automatique are refused by throwing, not by a return code.
  EXPECT_THROW(app::runImport(t.session(), app::ImportOptions{}, report), app::UsageError);

  // Nothing to import is said as such, with the files looked for, and is no fault.
  fs::remove(o.ff);
  std::ostringstream rien;
  // With the named file gone, the run has nothing to do, returns 0 and names the paths it looked
  // for.
  EXPECT_EQ(app::runImport(t.session(), automatique, rien), 0);
  EXPECT_EQ(rien.str(),
            "nothing to import: none of the files the import settings name exists "
            "(looked for: " +
                o.ff + ")\n");
}

}  // namespace
}  // namespace quarvo

namespace quarvo {
namespace {

// An out-of-range amount on one line refuses only the piece that line belongs to; the other piece
// in the same file is created.
TEST(ImportCommandTest, ALineWhoseAmountIsOutOfRangeRefusesItsPieceOnly) {
  test::TestSession t(true);
  // The ninth field is PUHT, as the error text shows; the second piece's 1000000000 × 10000000 is
  // the product the import rejects.
  std::string file =
      test::enteteAutre() +
      test::ligne({"CF26800001", "05/12/2026", "ELECDIS", "AFF001", "BU26-0001", "CABLE-3G2.5", "",
                   "2", "180", "0", "20", "", "", "", "0"}) +
      test::ligne({"CF26800002", "05/12/2026", "ELECDIS", "AFF001", "BU26-0001", "CABLE-3G2.5", "",
                   "1000000000", "10000000", "0", "20", "", "", "", "0"});
  app::ImportOptions o;
  o.cf = test::ecrireFichier(t, "cf.txt", file).string();
  std::ostringstream out;
  EXPECT_EQ(app::runImport(t.session(), o, out), 1);
  EXPECT_EQ(test::requete(t, R"(SELECT "NUMERO_DOC" FROM "GAPECOM" WHERE "IDENT" > '0000001000')"),
            "CF26800001\n");
  EXPECT_EQ(test::requete(t, R"(SELECT "CODE", "CMT" FROM "IMM_ERREUR")"),
            "CF26800002|Ligne 3, colonne PUHT, valeur 10000000.00 : montant de la ligne (QTE × "
            "PUHT) hors limites\n");
}

}  // namespace
}  // namespace quarvo

namespace quarvo {
namespace {

// An order of `qte` cables at 180.00 on the electrical line 0000000211 (budget 6,000.00).
std::string commandeCables(const std::string& numero, const std::string& qte) {
  // Ten cables at 180.00 come to 1,800.00, that is 30 % of the line's 6,000.00.
  return test::ligne({numero, "05/12/2026", "ELECDIS", "AFF001", "BU26-0001", "CABLE-3G2.5", "",
                      qte, "180", "0", "20", "", "", "", "0"});
}

TEST(ImportCommandTest, ThePiecesThatTakeALineHighAreNamedAndTheStopRefusesAnOverrun) {
  test::TestSession t(true);
  // Thresholds in percent of a line's budget: 10 attention, 30 critical, 40 overrun.
  t.sql(R"(INSERT INTO "QUARVO_SEUILS" ("IDENT", "ATTENTION", "CRITIQUE", "DEPASSE")
           VALUES ('DEMO', 10, 30, 40))");
  // Writes the given content as a cf file in the session's folder, imports it, and hands back both
  // the return code and the printed output.
  auto importer = [&t](const std::string& nom, const std::string& contenu, std::string& sortie) {
    app::ImportOptions o;
    o.cf = test::ecrireFichier(t, nom, contenu).string();
    std::ostringstream out;
    int rc = app::runImport(t.session(), o, out);
    sortie = out.str();
    return rc;
  };
  // 1,800.00 of 6,000.00: 30 %, critical; the summary says so.
  std::string out;
  // 1,800.00 / 6,000.00 = 30 %, exactly the critical threshold, so the line goes from ok to
  // critical.
  EXPECT_EQ(importer("cf1.txt", test::enteteAutre() + commandeCables("CF26800001", "10"), out), 0);
  EXPECT_EQ(out,
            "Pieces created: 1; already there, left as they were: 0\n"
            "1 budget line(s) this run took past a threshold:\n"
            "Budget line  Project  Budget     Designation          Was  Now       Consumed  "
            "Balance\n"
            "0000000211   AFF001   BU26-0001  Matériel électrique  ok   critical  1800.00   "
            "4200.00\n"
            "import done without error\n");

  // The stop on: a piece that would take the line past 40 % is refused whole, with its error row;
  // the other piece of the file goes in.
  t.sql(R"(UPDATE "QUARVO_SEUILS" SET "ARRET" = 'O')");
  // With the stop on, CF26800002 would bring the line to 3,600.00 (60 %) and is refused;
  // CF26800003 adds 180.00, reaching 1,980.00 (33 %), and is created.
  EXPECT_EQ(importer("cf2.txt",
                     test::enteteAutre() + commandeCables("CF26800002", "10") +
                         commandeCables("CF26800003", "1"),
                     out),
            1);
  EXPECT_NE(out.find("Errors of this run: 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("IMM_PIECE_CF  CF26800002  La ligne budgétaire 0000000211 dépasserait son "
                     "budget avec cette pièce : consommé 3600.00 pour un budget de 6000.00 (plus "
                     "de 40 %). La société refuse les dépassements : la pièce n'est pas "
                     "importée.\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Pieces created: 1;"), std::string::npos) << out;
  EXPECT_EQ(test::requete(t, R"(SELECT "NUMERO_DOC" FROM "GAPECOM" WHERE "IDENT" > '0000001000')"),
            "CF26800001\nCF26800003\n");
  // The file stays because its refused piece is still to import.
  EXPECT_TRUE(fs::exists(t.dir() / "cf2.txt"));  // its refused piece is still to import

  // The stop off, the same file: nothing is refused for a budget; the line is overrun.
  t.sql(R"(UPDATE "QUARVO_SEUILS" SET "ARRET" = 'N')");
  // The same file again: CF26800003 is already present and left as it is, while CF26800002 is now
  // created, bringing the line to 3,780.00 (63 %).
  EXPECT_EQ(importer("cf2.txt",
                     test::enteteAutre() + commandeCables("CF26800002", "10") +
                         commandeCables("CF26800003", "1"),
                     out),
            0)
      << out;
  // "Was" is critical because the line stood at 1,980.00 (33 %) before this run.
  EXPECT_NE(out.find("0000000211   AFF001   BU26-0001  Matériel électrique  critical  overrun  "),
            std::string::npos)
      << out;

  // Past its budget already and the stop on: a piece raising the line further is refused, a
  // credit note lowering it goes in.
  t.sql(R"(UPDATE "QUARVO_SEUILS" SET "ARRET" = 'O')");
  // At 3,780.00 one more cable would make 3,960.00, so under the stop the piece is refused.
  EXPECT_EQ(importer("cf4.txt", test::enteteAutre() + commandeCables("CF26800004", "1"), out), 1);
  app::ImportOptions avoir;
  // The ff header takes more fields than the cf one; this line is the credit note AV26800001 for
  // one cable, which lowers the line and is accepted even with the stop on.
  avoir.ff = test::ecrireFichier(
                 t, "ff.txt",
                 test::enteteFf() + test::ligne({"AV26800001", "06/12/2026", "ELECDIS", "AFF001",
                                                 "BU26-0001", "CABLE-3G2.5", "", "1", "180", "0",
                                                 "20", "", "", "", "EDC-A-1", "A", "1"}))
                 .string();
  std::ostringstream avoirOut;
  EXPECT_EQ(app::runImport(t.session(), avoir, avoirOut), 0) << avoirOut.str();
  // CF26800004 is absent and the credit note is present, after the three orders that went in
  // earlier.
  EXPECT_EQ(test::requete(t, R"(SELECT "NUMERO_DOC" FROM "GAPECOM" WHERE "IDENT" > '0000001000'
                              UNION ALL SELECT "NUMERO_DOC" FROM "GAPEFAC" WHERE "IDENT" > '0000001000')"),
            "CF26800001\nCF26800003\nCF26800002\nAV26800001\n");
  EXPECT_TRUE(test::sansEcart(t.session()));
}

}  // namespace
}  // namespace quarvo
