// The quarvo command as a user runs it: exit codes, messages and what reaches the database.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "support/Programme.h"
#include "support/TestSession.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int code;
  std::string out;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("quarvo-cli-" + std::to_string(rd()));
    fs::create_directories(dir_);
    // A database of the tests' store (a file of the folder, or one of the cluster).
    db_ = t_.autreBase("q.db");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs quarvo with `args`; stdout and stderr together.
  Result quarvo(const std::string& args) {
    std::string cmd = std::string("QUARVO_DATA_DIR=") + QUARVO_SOURCE_DIR + "/db " + QUARVO_BINARY +
                      " --db '" + db_ + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    int status = pclose(p);
    return {WEXITSTATUS(status), out};
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
  }
  quarvo::test::TestSession t_;
  fs::path dir_;
  std::string db_;
};

// The demo's folder may be the one the user is in; a demo replaces only a folder a demo made, or
// an empty one, and never touches a folder of the user's.
TEST_F(CliTest, TheDemoFolderMayBeTheCurrentOneAndIsNeverAFolderOfTheUsers) {
  auto demo = [&](const fs::path& ici) {
    std::string cmd = "cd '" + ici.string() + "' && QUARVO_DATA_DIR=" + QUARVO_SOURCE_DIR + "/db " +
                      QUARVO_BINARY + " demo --dir . >'" + (dir_ / "journal.txt").string() +
                      "' 2>&1";
    return WEXITSTATUS(std::system(cmd.c_str()));
  };
  fs::path ici = dir_ / "ici";
  fs::create_directories(ici);
  ASSERT_EQ(demo(ici), 0) << quarvo::test::lire(dir_ / "journal.txt");
  EXPECT_TRUE(fs::exists(ici / "quarvo.db"));
  std::ofstream(ici / "reste.txt") << "from the first demo";
  ASSERT_EQ(demo(ici), 0) << quarvo::test::lire(dir_ / "journal.txt");
  EXPECT_FALSE(fs::exists(ici / "reste.txt"));  // a demo's folder is replaced whole

  fs::path mien = dir_ / "mien";
  fs::create_directories(mien);
  std::ofstream(mien / "notes.txt") << "mine";
  EXPECT_EQ(demo(mien), 2);
  EXPECT_NE(quarvo::test::lire(dir_ / "journal.txt").find("is not a QUARVO demo folder"),
            std::string::npos);
  EXPECT_EQ(quarvo::test::lire(mien / "notes.txt"), "mine");
}

TEST_F(CliTest, InitIsIdempotentAndRefusesForeignFiles) {
  EXPECT_EQ(quarvo("dump AFLBUD").code, 2);  // no database yet
  EXPECT_EQ(quarvo("init --demo").code, 0);
  std::string before = quarvo("dump AFLBUD").out;
  EXPECT_EQ(quarvo("init --demo").code, 0);
  EXPECT_EQ(quarvo("dump AFLBUD").out, before);  // the demo is not seeded twice

  std::ofstream(dir_ / "notes.txt") << "not a database";
  db_ = (dir_ / "notes.txt").string();
  Result r = quarvo("init");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("notes.txt"), std::string::npos);
  std::ifstream in(dir_ / "notes.txt");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "not a database");

  db_ = (dir_ / "other.db").string();
  ASSERT_EQ(quarvo::test::autreProgramme(db_, "CREATE TABLE t (x TEXT)", true), "");
  r = quarvo("init");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("not a QUARVO database"), std::string::npos);
}

TEST_F(CliTest, LoadAndDumpRoundTripAndBadLinesLoadNothing) {
  ASSERT_EQ(quarvo("init").code, 0);
  write(
      "chain.tsv",
      "CLE_SRC\tTYPE_DST\tIDE_DST\n-2|0000000001|1\t-3\t\"B\twith tab\"\n-2|0000000002|1\t-4\tF\n");
  Result r = quarvo("load CHAINAGE " + (dir_ / "chain.tsv").string());
  EXPECT_EQ(r.code, 0) << r.out;
  Result dump = quarvo("dump CHAINAGE");
  EXPECT_NE(dump.out.find("\"B\twith tab\""), std::string::npos) << dump.out;
  write("dump.tsv", dump.out);
  ASSERT_EQ(quarvo("init").code, 0);
  db_ = t_.autreBase("second.db");
  ASSERT_EQ(quarvo("init").code, 0);
  ASSERT_EQ(quarvo("load CHAINAGE " + (dir_ / "dump.tsv").string()).code, 0);
  EXPECT_EQ(quarvo("dump CHAINAGE").out, dump.out);
  EXPECT_EQ(quarvo("dump CHAINAGE --where TYPE_DST=-4").out.find("B\t"), std::string::npos);

  write("bad.tsv", "CLE_SRC\tTYPE_DST\tIDE_DST\n-2|9|1\t-3\tX\n-2|9|2\ttrois\tY\n");
  r = quarvo("load CHAINAGE " + (dir_ / "bad.tsv").string());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("bad.tsv:3: column TYPE_DST: 'trois'"), std::string::npos) << r.out;
  EXPECT_EQ(quarvo("dump CHAINAGE").out, dump.out);  // line 2 was not kept either
  // A row the table refuses (its key is given twice) is named by its line; nothing is kept.
  write("dup.tsv", "CLE_SRC\tTYPE_DST\tIDE_DST\n-2|9|3\t-3\tX\n-2|9|3\t-3\tX\n");
  r = quarvo("load CHAINAGE " + (dir_ / "dup.tsv").string());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("dup.tsv:3: row refused by the database"), std::string::npos) << r.out;
  EXPECT_EQ(quarvo("dump CHAINAGE").out, dump.out);

  write("unknown.tsv", "CLE_SRC\tNOPE\n");
  r = quarvo("load CHAINAGE " + (dir_ / "unknown.tsv").string());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("no column 'NOPE'"), std::string::npos);
  EXPECT_EQ(quarvo("load NOTABLE " + (dir_ / "unknown.tsv").string()).code, 2);
}

TEST_F(CliTest, RunPrintsResultsAndOutcome) {
  ASSERT_EQ(quarvo("init --demo").code, 0);
  Result found = quarvo("run QUARVO-EXISTE_CHAINAGE_AVAL -2 0000000401 0 \"\"");
  EXPECT_EQ(found.code, 0);
  EXPECT_NE(found.out.find("2=-3\n3=0000000501\noutcome: ok"), std::string::npos) << found.out;
  Result none = quarvo("run QUARVO-EXISTE_CHAINAGE_AVAL -2 0000099999 5 x");
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.out.find("2=0\n3=\noutcome: failed"), std::string::npos) << none.out;
  Result bad = quarvo("run QUARVO-EXISTE_CHAINAGE_AVAL deux 1 0 \"\"");
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.out.find("parameter 0 ('deux')"), std::string::npos);
  EXPECT_EQ(quarvo("run QUARVO-NOTHING").code, 2);
  EXPECT_EQ(quarvo("call NOMODULE LECTURE 1").code, 2);
  // A screen's answers come from its script; a script from a file.
  write("s.txt", "set VDATEMIN 01/01/2026\npress VALID\n");
  EXPECT_EQ(quarvo("screen QUARVO-NOTHING --script " + (dir_ / "s.txt").string()).code, 2);
  EXPECT_EQ(quarvo("--answer 1 screen QUARVO-SELETAT1 --script " + (dir_ / "s.txt").string()).code,
            2);
  // The cancellation: one piece, or a selection, never both at once.
  EXPECT_EQ(quarvo("cancel CF CF26000001 --from 01/01/2026").code, 2);
  Result liste = quarvo("cancel --dry-run");
  EXPECT_EQ(liste.code, 0) << liste.out;
  Result screen = quarvo("screen QUARVO-SELETAT1 --json --script " + (dir_ / "s.txt").string());
  EXPECT_EQ(screen.code, 0) << screen.out;
  EXPECT_EQ(screen.out.rfind("{\"version\":1,\"windows\":[{\"screen\":\"SELETAT1\"", 0), 0u);
  EXPECT_NE(quarvo("automata").out.find("QUARVO-EXISTE_CHAINAGE_AVAL\n"), std::string::npos);
  // A word that names no command is named back; a company that does not exist is refused by
  // every command that runs its automata, not by those that set a database up.
  Result unknown = quarvo("frobnicate");
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.out.find("unknown command 'frobnicate'"), std::string::npos) << unknown.out;
  for (const char* command : {"import --cf x.txt", "impute", "check", "run QUARVO-ANALYSER"}) {
    Result nope = quarvo(std::string("--company NOPE ") + command);
    EXPECT_EQ(nope.code, 2) << command;
    EXPECT_NE(nope.out.find("unknown company 'NOPE'"), std::string::npos) << nope.out;
  }
  EXPECT_EQ(quarvo("--company NOPE dump AFSOCI").code, 0);

  // A dialog's answer is a button's number, whole, or its text; anything else refuses (the
  // last button), as when no answer is left.
  const std::string choix = " call COMMUN MESS_CHOIX 1 \"\" A B C";
  EXPECT_NE(quarvo("--answer 2" + choix).out.find("1=2\n"), std::string::npos);
  EXPECT_NE(quarvo("--answer B" + choix).out.find("1=2\n"), std::string::npos);
  EXPECT_NE(quarvo("--answer 2x" + choix).out.find("1=3\n"), std::string::npos);
  EXPECT_NE(quarvo("--answer 9" + choix).out.find("1=3\n"), std::string::npos);
  EXPECT_NE(quarvo(choix).out.find("1=3\n"), std::string::npos);
}

TEST_F(CliTest, CheckFindsAPlantedDriftAndFixRemovesIt) {
  ASSERT_EQ(quarvo("init --demo").code, 0);
  std::string link =
      "INSERT INTO \"QUARVO\" (\"IDENT\", \"AFEBUD_IDENT\", \"AFAFFA_IDENT\", \"AFLBUD_IDENT\", "
      "\"COMPOSANT\", "
      "\"COMPOSANT_IDENT\", \"PIECE\", \"DATE_PIECE\", \"QTE\", \"HT\") VALUES ('0000005001', "
      "'0000000201', "
      "'0000000011', '0000000211', 'GAPECOM', '0000000401', 'CF26000001', '2026-03-02', 1, "
      "'250.00')";
  ASSERT_EQ(quarvo::test::autreProgramme(db_, link), "");
  ASSERT_EQ(quarvo("recompute 0000000211").code, 0);
  EXPECT_EQ(quarvo("check").code, 0);
  std::string drift =
      "UPDATE \"AFLBUD\" SET \"VENG\" = '260.00', \"VREA\" = '5.00;5.00;5.00' WHERE \"IDENT\" = "
      "'0000000211'";
  ASSERT_EQ(quarvo::test::autreProgramme(db_, drift), "");
  Result found = quarvo("check");
  EXPECT_EQ(found.code, 1);
  EXPECT_NE(found.out.find("0000000211  VENG     260.00  250.00      10.00"), std::string::npos)
      << found.out;
  EXPECT_NE(found.out.find("VREA[0]  5.00    0.00        5.00"), std::string::npos) << found.out;
  EXPECT_EQ(quarvo("check --line 0000000211 --fix").code, 1);
  EXPECT_EQ(quarvo("check").code, 0);
  EXPECT_EQ(quarvo("check --line 0000009999").code, 2);

  Result cancelled = quarvo("cancel CF CF26000001");
  EXPECT_EQ(cancelled.code, 0) << cancelled.out;
  EXPECT_NE(cancelled.out.find("0000000211   250.00            0.00"), std::string::npos)
      << cancelled.out;
  EXPECT_EQ(quarvo("check").code, 0);
  EXPECT_EQ(quarvo("cancel XX 1").code, 2);

  // A piece linked twice (its link copied onto another line, whose figures agree with it) and a
  // link to a piece that does not exist: the figures match, the links do not; --fix leaves them.
  ASSERT_EQ(quarvo("impute").code, 0);
  std::string doubled =
      "INSERT INTO \"QUARVO\" (\"IDENT\", \"AFEBUD_IDENT\", \"AFAFFA_IDENT\", \"AFLBUD_IDENT\", "
      "\"COMPOSANT\", "
      "\"COMPOSANT_IDENT\", \"PIECE\", \"DATE_PIECE\", \"QTE\", \"HT\") SELECT '0000005002', "
      "\"AFEBUD_IDENT\", "
      "\"AFAFFA_IDENT\", '0000000212', \"COMPOSANT\", \"COMPOSANT_IDENT\", \"PIECE\", "
      "\"DATE_PIECE\", \"QTE\", \"HT\" FROM "
      "\"QUARVO\" WHERE \"PIECE\" = 'CF26000002' LIMIT 1; INSERT INTO \"QUARVO\" (\"IDENT\", "
      "\"AFEBUD_IDENT\", "
      "\"AFAFFA_IDENT\", \"AFLBUD_IDENT\", \"COMPOSANT\", \"COMPOSANT_IDENT\", \"PIECE\", "
      "\"DATE_PIECE\", \"QTE\", \"HT\") VALUES "
      "('0000005003', '0000000201', '0000000011', '0000000212', 'GAPEFAC', '0000009999', "
      "'FF29999999', '2026-03-02', 1, '10.00')";
  ASSERT_EQ(quarvo::test::autreProgramme(db_, doubled), "");
  ASSERT_EQ(quarvo("recompute 0000000212").code, 0);
  Result links = quarvo("check --fix");
  EXPECT_EQ(links.code, 1);
  EXPECT_EQ(links.out.find("differ from their links"), std::string::npos) << links.out;
  EXPECT_NE(links.out.find("GAPECOM 0000000402 (CF26000002)  amount linked beyond the piece's"),
            std::string::npos)
      << links.out;
  EXPECT_NE(links.out.find("GAPEFAC 0000009999 (FF29999999)  linked, but the piece does not exist"),
            std::string::npos)
      << links.out;
  EXPECT_EQ(quarvo("check").code, 1);  // left as they were
}

// A budget line whose budget column was changed alone disagrees with its number. Writing its
// figures no longer rewrites the number, so nothing repairs it by the way: check names it and
// --fix gives it the budget of its number.
TEST_F(CliTest, CheckNamesALineWhoseBudgetDisagreesWithItsNumber) {
  ASSERT_EQ(quarvo("init --demo").code, 0);
  std::string damage =
      "UPDATE \"AFLBUD\" SET \"AFEBUD_IDENT\" = '0000000202' WHERE \"IDENT\" = "
      "'0000000211'";
  ASSERT_EQ(quarvo::test::autreProgramme(db_, damage), "");
  ASSERT_EQ(quarvo("impute").code, 0);  // writes the line's figures
  Result found = quarvo("check --line 0000000211");
  EXPECT_EQ(found.code, 1);
  EXPECT_NE(found.out.find("1 budget line(s) name another budget than their number"),
            std::string::npos)
      << found.out;
  EXPECT_NE(found.out.find("0000000211  0000000201|1  0000000202  0000000201"), std::string::npos)
      << found.out;
  EXPECT_EQ(quarvo("check --line 0000000212").code, 0);
  Result fixed = quarvo("check --fix");
  EXPECT_NE(fixed.out.find("Fixed: each now names the budget of its number."), std::string::npos)
      << fixed.out;
  Result again = quarvo("check");
  EXPECT_EQ(again.code, 0) << again.out;
}

}  // namespace

TEST_F(CliTest, TheCodesPeopleTypeAreTakenAndWhatNamesNothingIsSaid) {
  ASSERT_EQ(quarvo("init --demo").code, 0);
  write("fermer.txt", "close\n");
  std::string fermer = (dir_ / "fermer.txt").string();

  // A project code that names nothing stops the command before anything runs.
  for (const char* commande :
       {"impute --project NOPE", "impute --project NOPE --dry-run",
        "impute --review --project NOPE", "report --project NOPE --export x.txt"}) {
    SCOPED_TRACE(commande);
    Result r = quarvo(commande);
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("quarvo: no project has the code 'NOPE'"), std::string::npos) << r.out;
  }

  // A budget by its code, a line by its budget's code and its number.
  Result r = quarvo("report --budget BU26-0001 --export " + (dir_ / "bu.txt").string());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir_ / "bu.txt"));
  r = quarvo("link BU26-0001/3 --script " + fermer);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("VLIGNE (Ligne budgétaire) = 0000000201|3"), std::string::npos) << r.out;
  EXPECT_EQ(quarvo("recompute BU26-0001/3").code, 0);
  EXPECT_EQ(quarvo("check --line 0000000201/3").code, 0);

  // Ambiguous or absent: the identifiers to type instead.
  std::string sql =
      "INSERT INTO \"AFEBUD\" (\"IDENT\", \"PIECE\", \"AFAFFA_IDENT\", \"AFAFFA_CODE\") VALUES "
      "('0000000299', "
      "'MANUEL', '0000000011', 'AFF001'); INSERT INTO \"AFLBUD\" (\"IDENT\", \"NUMERO\", "
      "\"DESIG\") VALUES "
      "('0000000298', '0000000201|', 'Ligne créée par l''imputation')";
  ASSERT_EQ(quarvo::test::autreProgramme(db_, sql), "");
  r = quarvo("report --budget MANUEL --export x.txt");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("the code 'MANUEL' names 2 budgets: give one of their identifiers: "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("0000000299 (project AFF001)"), std::string::npos) << r.out;
  r = quarvo("link BU26-0001/ --script " + fermer);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("lines without a number, by identifier: 0000000298 (Ligne créée par "
                       "l'imputation)"),
            std::string::npos)
      << r.out;
  r = quarvo("link BU26-0001/9 --script " + fermer);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("budget 0000000201 has no line 9; its lines by number: 1 (Matériel "
                       "électrique), 2 "),
            std::string::npos)
      << r.out;
  EXPECT_EQ(quarvo("link NOPE/1").code, 2);
  EXPECT_EQ(quarvo("recompute NOPE").code, 2);

  // A script that is a folder plays nothing: it is named, as a missing file is.
  for (std::string commande : {"link 0000000213", "screen QUARVO-IMPUTER", "impute --review"}) {
    SCOPED_TRACE(commande);
    r = quarvo(commande + " --script " + dir_.string());
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("is a folder, not a file of actions"), std::string::npos) << r.out;
  }
}

// Outputs written where none is named go to --out (made when missing), nothing beside the
// database; an --out that cannot be a folder is refused before anything runs.
TEST_F(CliTest, OutputsGoWhereOutSays) {
  ASSERT_EQ(quarvo("init --demo").code, 0);
  Result r = quarvo("--out " + (dir_ / "sorties").string() + " report --from 01/01/2026");
  ASSERT_EQ(r.code, 0) << r.out;
  fs::path pdf = dir_ / "sorties" / "VOVOVA" / "demo.$so" / "IMPETAT1.pdf";
  EXPECT_TRUE(fs::exists(pdf)) << r.out;
  EXPECT_NE(r.out.find(pdf.string()), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir_ / "VOVOVA"));
  write("fichier", "x");
  r = quarvo("--out " + (dir_ / "fichier").string() + " report --from 01/01/2026");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("--out " + (dir_ / "fichier").string() + " is not a folder"),
            std::string::npos)
      << r.out;
}

TEST_F(CliTest, AlertThresholdsAreTheCompanysAndDecideTheLevels) {
  ASSERT_EQ(quarvo("init --demo").code, 0);
  // A database made before the thresholds had a table: the defaults, and the table on the first
  // write.
  ASSERT_EQ(quarvo::test::autreProgramme(db_, "DROP TABLE \"QUARVO_SEUILS\""), "");
  Result r = quarvo("settings alerts");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "Alert thresholds of company DEMO: attention from 80 %, critical from 95 %, overrun "
            "above 100 % of a line's budget consumed\n"
            "Stop off: a line past a threshold is warned about, nothing is refused\n");
  r = quarvo("settings alerts --stop on");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Stop on: a link that would take a line past its last threshold is "
                       "refused"),
            std::string::npos);
  EXPECT_EQ(quarvo("settings alerts --stop maybe").code, 2);
  EXPECT_EQ(quarvo("settings alerts --stop off").code, 0);
  for (const char* mauvais : {"settings alerts 90 80 100", "settings alerts 80 95",
                              "settings alerts 80 95 2000", "settings alerts 80 95 cent"}) {
    SCOPED_TRACE(mauvais);
    EXPECT_EQ(quarvo(mauvais).code, 2);
  }
  r = quarvo("settings alerts 10 15 19.5");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(quarvo("settings alerts")
                .out.find("attention from 10 %, critical from 15 %, overrun "
                          "above 19.5 %"),
            std::string::npos);
  // The automatic imputation takes masonry line 0000000213 past a fifth of its budget.
  ASSERT_EQ(quarvo("impute").code, 0);
  r = quarvo("lines AFF001 --level overrun");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("0000000213"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("0000000212"), std::string::npos) << r.out;
  EXPECT_EQ(quarvo("lines --level huge").code, 2);
  EXPECT_EQ(quarvo("lines NOPE").code, 2);
}
