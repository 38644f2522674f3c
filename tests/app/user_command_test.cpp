// `quarvo user` and the demo's user, as a person runs the program: passwords from a file or
// typed at a terminal, what is printed, the exit codes, and the passwords that then sign in.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/Workspace.h"
#include "host/ui/TerminalDriver.h"
#include "support/Programme.h"
#include "support/Terminal.h"
#include "support/TestSession.h"
#include "web/Utilisateurs.h"

namespace quarvo::app {
namespace {

namespace fs = std::filesystem;

// Signs in on the database `db` as the web server will.
bool verifie(const fs::path& db, const std::string& nom, const std::string& motDePasse) {
  // Screen messages go to a string stream and are not checked; only the sign-in result counts.
  std::ostringstream boites;
  host::TerminalDriver ui(boites, {}, false);
  auto ws = Workspace::open(db);
  // The session started for user DEMO is held by the Scope until the function returns, so
  // web::verifier runs inside it.
  host::Session::Scope scope(ws->startSession(ui, "DEMO", "demo"));
  return web::verifier(nom, motDePasse);
}

class UserCommandTest : public ::testing::Test {
 protected:
  // Every test starts from a fresh demo database; if init fails, ASSERT in SetUp stops the test.
  void SetUp() override { ASSERT_EQ(quarvo({"init", "--demo"}).code, 0); }

  struct Sortie {
    int code;
    std::string texte;  // stdout and stderr together
  };
  Sortie quarvo(const std::vector<std::string>& args) {
    fs::path journal = t_.dir() / "run.log";
    // The same journal file is rewritten on every run, so each result holds only that run's
    // output.
    int code = test::executer(db_, args, journal);
    return {code, test::lire(journal)};
  }
  std::string fichier(const std::string& nom, const std::string& texte) {
    // Binary mode keeps "\r\n" as written, which the first test needs to show that the \r is
    // dropped.
    std::ofstream(t_.dir() / nom, std::ios::binary) << texte;
    return (t_.dir() / nom).string();
  }
  bool verifie(const std::string& nom, const std::string& motDePasse) {
    return app::verifie(db_, nom, motDePasse);
  }

  test::TestSession t_;
  // db_ is declared after t_, so t_ exists when its folder is used here; reversing the two members
  // would read an unbuilt t_.
  fs::path db_ = t_.dir() / "q.db";
};

TEST_F(UserCommandTest, AddListPasswordRemoveWithPasswordFiles) {
  // The password file holds two lines; only the first is used, without its trailing \r, as the two
  // checks below show.
  Sortie add = quarvo({"user", "add", "alice", "--rights", "vcm", "--password-file",
                       fichier("pw", "s3cret\r\nsecond line\n")});
  EXPECT_EQ(add.code, 0) << add.texte;
  // The rights are given in lower case and stored in upper case.
  EXPECT_EQ(add.texte, "user alice added with rights VCM\n");
  EXPECT_TRUE(verifie("alice", "s3cret"));
  EXPECT_FALSE(verifie("alice", "s3cret\r"));

  // The demo's user keeps the rights the demo data gives it.
  add = quarvo({"user", "add", "demo", "--password-file", fichier("pw2", "other")});
  EXPECT_EQ(add.texte, "user demo added with rights VCAIMS\n");

  Sortie list = quarvo({"user", "list"});
  EXPECT_EQ(list.code, 0);
  // The columns are padded to the longest name plus two spaces: "alice" is 5 letters, so "User"
  // gets 3 spaces; with only "demo" left, it gets 2.
  EXPECT_EQ(list.texte,
            "User   Rights\n"
            "alice  VCM\n"
            "demo   VCAIMS\n");

  Sortie password =
      quarvo({"user", "password", "alice", "--password-file", fichier("pw3", "n3w\n")});
  EXPECT_EQ(password.code, 0) << password.texte;
  EXPECT_EQ(password.texte, "password of user alice changed\n");
  EXPECT_TRUE(verifie("alice", "n3w"));
  EXPECT_FALSE(verifie("alice", "s3cret"));

  Sortie rights = quarvo({"user", "rights", "alice", "vi"});
  EXPECT_EQ(rights.code, 0) << rights.texte;
  EXPECT_EQ(rights.texte, "user alice now has rights VI\n");
  // X is not a right, so the command fails with 2 and alice keeps VI, as the list below shows.
  EXPECT_EQ(quarvo({"user", "rights", "alice", "VX"}).code, 2);  // no right X: nothing changes
  EXPECT_EQ(quarvo({"user", "rights", "nobody", "V"}).code, 2);
  EXPECT_EQ(quarvo({"user", "list"}).texte,
            "User   Rights\n"
            "alice  VI\n"
            "demo   VCAIMS\n");

  Sortie remove = quarvo({"user", "remove", "alice"});
  EXPECT_EQ(remove.code, 0);
  EXPECT_EQ(remove.texte, "user alice removed\n");
  EXPECT_FALSE(verifie("alice", "n3w"));
  EXPECT_EQ(quarvo({"user", "list"}).texte, "User  Rights\ndemo  VCAIMS\n");
}

TEST_F(UserCommandTest, RefusalsAreUsageErrorsThatChangeNothing) {
  std::string pw = fichier("pw", "s3cret\n");
  ASSERT_EQ(quarvo({"user", "add", "alice", "--password-file", pw}).code, 0);

  Sortie twice = quarvo({"user", "add", "alice", "--password-file", fichier("pw2", "x\n")});
  EXPECT_EQ(twice.code, 2);
  EXPECT_NE(twice.texte.find("'alice' already exists"), std::string::npos) << twice.texte;
  // The refused second add leaves the first password in place.
  EXPECT_TRUE(verifie("alice", "s3cret"));

  // The first line is empty, so the password is refused even though a later line holds text.
  Sortie empty = quarvo({"user", "add", "bob", "--password-file", fichier("vide", "\r\nx\n")});
  EXPECT_EQ(empty.code, 2);
  EXPECT_NE(empty.texte.find("empty password"), std::string::npos) << empty.texte;
  Sortie missing = quarvo({"user", "add", "bob", "--password-file", "/nonexistent/pw"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.texte.find("/nonexistent/pw"), std::string::npos) << missing.texte;
  Sortie rights = quarvo({"user", "add", "bob", "--rights", "VX", "--password-file", pw});
  EXPECT_EQ(rights.code, 2);
  EXPECT_NE(rights.texte.find("--rights 'VX'"), std::string::npos) << rights.texte;
  // No terminal to type at (the tests' standard input is /dev/null) and no file.
  Sortie noTerminal = quarvo({"user", "add", "bob"});
  EXPECT_EQ(noTerminal.code, 2);
  EXPECT_NE(noTerminal.texte.find("--password-file"), std::string::npos) << noTerminal.texte;

  for (const auto& args :
       {std::vector<std::string>{"user", "remove", "bob"},
        std::vector<std::string>{"user", "password", "bob", "--password-file", pw}}) {
    Sortie unknown = quarvo(args);
    EXPECT_EQ(unknown.code, 2) << args[1];
    EXPECT_NE(unknown.texte.find("unknown user 'bob'"), std::string::npos) << unknown.texte;
  }
  // None of the refused commands added bob, and alice, added without --rights, holds V alone.
  EXPECT_EQ(quarvo({"user", "list"}).texte, "User   Rights\nalice  V\n");
}

TEST_F(UserCommandTest, DatabaseMadeBeforeTheUsersGetsTheirTable) {
  // This removes the users table as if the database had been made without it; list then says no
  // one may sign in, and add creates the table.
  ASSERT_EQ(test::autreProgramme(db_, R"(DROP TABLE "QUARVO_UTILISATEURS")"), "");
  EXPECT_EQ(quarvo({"user", "list"}).texte, "no user may sign in yet (quarvo user add NAME)\n");
  Sortie add = quarvo({"user", "add", "alice", "--password-file", fichier("pw", "s3cret")});
  EXPECT_EQ(add.code, 0) << add.texte;
  EXPECT_TRUE(verifie("alice", "s3cret"));
}

TEST_F(UserCommandTest, PasswordTypedTwiceAtTheTerminal) {
  {
    test::Terminal terminal(db_, {"user", "add", "carol", "--rights", "VI"});
    EXPECT_NE(terminal.ecran().find("Password for user carol (not shown)"), std::string::npos)
        << terminal.ecran();
    // Two different passwords typed at the prompt end with 2, and carol is not created.
    terminal.taper("first");
    terminal.taper("second");
    EXPECT_EQ(terminal.fin(), 2);
    EXPECT_NE(terminal.ecran().find("differ"), std::string::npos) << terminal.ecran();
  }
  EXPECT_FALSE(verifie("carol", "first"));
  {
    test::Terminal terminal(db_, {"user", "add", "carol", "--rights", "VI"});
    terminal.taper("typed pw");
    terminal.taper("typed pw");
    EXPECT_EQ(terminal.fin(), 0);
    EXPECT_NE(terminal.ecran().find("user carol added with rights VI"), std::string::npos)
        << terminal.ecran();
    // The typed password must not appear on the screen.
    EXPECT_EQ(terminal.ecran().find("typed pw"), std::string::npos) << terminal.ecran();
  }
  EXPECT_TRUE(verifie("carol", "typed pw"));
}

TEST(DemoUserTest, TheDemoPrintsAPasswordThatSignsIn) {
  test::TestSession t(false);
  fs::path dir = t.dir() / "demo";
  fs::path journal = t.dir() / "demo.log";
  ASSERT_EQ(test::executer(dir / "quarvo.db", {"demo", "--dir", dir.string()}, journal), 0)
      << test::lire(journal);
  std::string sortie = test::lire(journal);
  std::smatch m;
  // The demo makes a 16-character alphanumeric password and prints it in this sentence.
  std::regex ligne("\nThe web sign-in password of user demo is ([A-Za-z0-9]{16}) \\(shown only");
  ASSERT_TRUE(std::regex_search(sortie, m, ligne)) << sortie;
  // find and rfind meeting at the same place means the password appears exactly once in the
  // output.
  EXPECT_EQ(sortie.find(m[1].str()), sortie.rfind(m[1].str()));  // printed once
  EXPECT_TRUE(verifie(dir / "quarvo.db", "demo", m[1].str()));
  // One extra character is enough for the sign-in to fail.
  EXPECT_FALSE(verifie(dir / "quarvo.db", "demo", m[1].str() + "x"));
}

}  // namespace
}  // namespace quarvo::app
