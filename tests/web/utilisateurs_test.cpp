// The users who sign in to the web server: their password hashes, their rights kept in the
// suite's rights table, and the suite's list of users kept in step.
#include "web/Utilisateurs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "support/TestSession.h"

namespace quarvo::web {
namespace {

// Each refusal here differs from the accepted call in one thing only: one letter of the password,
// an empty password, or an unknown name. The rights given as "vcm" come back upper-cased.
TEST(UtilisateursTest, AddedUserSignsInWithItsPasswordOnly) {
  test::TestSession t(false);
  ASSERT_EQ(ajouterUtilisateur("alice", "s3cret phrase", "vcm"), Issue::Fait);
  EXPECT_TRUE(verifier("alice", "s3cret phrase"));
  EXPECT_FALSE(verifier("alice", "s3cret phrasE"));
  EXPECT_FALSE(verifier("alice", ""));
  EXPECT_FALSE(verifier("bob", "s3cret phrase"));
  EXPECT_EQ(droits("alice"), "VCM");

  // The hash, never the password; the suite knows the user, and the application was made on
  // a database that had none.
  std::string hash = t.value("QUARVO_UTILISATEURS", "HASH", "IDENT", "alice");
  // rfind with position 0 can only match at the start, so this checks that the stored hash begins
  // with the argon2id prefix; on failure, the whole hash is printed.
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
  EXPECT_EQ(hash.find("s3cret"), std::string::npos);
  // t.value reads one column of the row whose key column holds the given key, so alice must now
  // have a row in SYSUTIL as well as in the users table.
  EXPECT_EQ(t.value("SYSUTIL", "CODE", "CODE", "alice"), "alice");
  std::string appli = t.value("SYSAPPLI", "IDENT", "CODE", "DOVERUVA");
  EXPECT_FALSE(appli.empty());
  // alice's rights row must point to the DOVERUVA application by its IDENT, read from SYSAPPLI
  // just above.
  EXPECT_EQ(t.value("SYSDROIT", "SYSAPPLI_IDENT", "UTILISATEUR", "alice"), appli);

  // A second user gets a salt of its own: the same password does not give the same hash.
  ASSERT_EQ(ajouterUtilisateur("bob", "s3cret phrase", "V"), Issue::Fait);
  // Each user also gets a rights row with its own IDENT.
  EXPECT_NE(t.value("QUARVO_UTILISATEURS", "HASH", "IDENT", "bob"), hash);
  EXPECT_NE(t.value("SYSDROIT", "IDENT", "UTILISATEUR", "bob"),
            t.value("SYSDROIT", "IDENT", "UTILISATEUR", "alice"));
}

TEST(UtilisateursTest, RefusalsWriteNothing) {
  test::TestSession t(false);
  ASSERT_EQ(ajouterUtilisateur("alice", "first", "V"), Issue::Fait);
  // The duplicate is refused with Existe before anything is written: the first password still
  // verifies, and the rights stay "V".
  EXPECT_EQ(ajouterUtilisateur("alice", "second", "VCMSAI"), Issue::Existe);
  EXPECT_TRUE(verifier("alice", "first"));
  EXPECT_FALSE(verifier("alice", "second"));
  EXPECT_EQ(droits("alice"), "V");

  // The two-argument calls leave the rights to their default. Each bad name is refused as
  // NomInvalide: empty, tab, newline, and the Unicode next-line control character.
  EXPECT_EQ(ajouterUtilisateur("carol", ""), Issue::MotDePasseVide);
  EXPECT_EQ(ajouterUtilisateur("", "pw"), Issue::NomInvalide);
  EXPECT_EQ(ajouterUtilisateur("car\tol", "pw"), Issue::NomInvalide);
  EXPECT_EQ(ajouterUtilisateur("carol\n", "pw"), Issue::NomInvalide);
  EXPECT_EQ(ajouterUtilisateur("car\u0085ol", "pw"), Issue::NomInvalide);
  EXPECT_EQ(ajouterUtilisateur("carol", "pw", "VX"), Issue::DroitsInvalides);
  EXPECT_FALSE(existe("carol"));
  EXPECT_EQ(t.value("SYSUTIL", "CODE", "CODE", "carol"), "<none>");
  EXPECT_EQ(t.value("SYSDROIT", "DROITS", "UTILISATEUR", "carol"), "<none>");

  // Accented names are names.
  EXPECT_EQ(ajouterUtilisateur("Éloïse Durand", "pw"), Issue::Fait);
  EXPECT_TRUE(verifier("Éloïse Durand", "pw"));
}

TEST(UtilisateursTest, RightsAreTheSuitesLettersAndExistingOnesAreKept) {
  // Normalising upper-cases the letters and drops a repeat after its first place, so "vCv" gives
  // "VC". The given order is kept, empty stays empty, and any other letter or a space gives
  // nullopt.
  EXPECT_EQ(droitsNormalises("vCv"), "VC");
  EXPECT_EQ(droitsNormalises("IASMCV"), "IASMCV");
  EXPECT_EQ(droitsNormalises(""), "");
  EXPECT_EQ(droitsNormalises("VX"), std::nullopt);
  EXPECT_EQ(droitsNormalises("V C"), std::nullopt);

  test::TestSession t(true);
  // The demo's users held rights before they could sign in: those stay.
  ASSERT_EQ(ajouterUtilisateur("demo", "pw"), Issue::Fait);
  ASSERT_EQ(ajouterUtilisateur("lecteur", "pw"), Issue::Fait);
  ASSERT_EQ(ajouterUtilisateur("nouveau", "pw"), Issue::Fait);
  ASSERT_EQ(ajouterUtilisateur("achat", "pw", ""), Issue::Fait);
  EXPECT_EQ(droits("demo"), "VCAIMS");
  EXPECT_EQ(droits("lecteur"), "VI");
  EXPECT_EQ(droits("nouveau"), "V");
  EXPECT_EQ(droits("achat"), "");
  // The demo's application, not a second one.
  EXPECT_EQ(t.value("SYSDROIT", "SYSAPPLI_IDENT", "UTILISATEUR", "nouveau"), "0000000002");
  EXPECT_EQ(t.value("SYSUTIL", "NOM", "CODE", "demo"), "Utilisateur de démonstration");

  // New rights are normalised the same way ("vim" becomes "VIM"). An invalid set changes nothing,
  // and an unknown name gets Inconnu.
  EXPECT_EQ(changerDroits("lecteur", "vim"), Issue::Fait);
  EXPECT_EQ(droits("lecteur"), "VIM");
  EXPECT_EQ(changerDroits("achat", "c"), Issue::Fait);
  EXPECT_EQ(droits("achat"), "C");
  EXPECT_EQ(changerDroits("lecteur", "Z"), Issue::DroitsInvalides);
  EXPECT_EQ(droits("lecteur"), "VIM");
  EXPECT_EQ(changerDroits("personne", "V"), Issue::Inconnu);
  EXPECT_EQ(droits("personne"), "");

  std::vector<std::pair<std::string, std::string>> vus;
  // The expected list is sorted by name and carries the rights as changed above.
  for (const Utilisateur& u : utilisateurs()) vus.emplace_back(u.nom, u.droits);
  EXPECT_EQ(vus, (std::vector<std::pair<std::string, std::string>>{
                     {"achat", "C"}, {"demo", "VCAIMS"}, {"lecteur", "VIM"}, {"nouveau", "V"}}));
}

TEST(UtilisateursTest, ChangedPasswordReplacesTheOldOne) {
  test::TestSession t(false);
  ASSERT_EQ(ajouterUtilisateur("alice", "old"), Issue::Fait);
  EXPECT_EQ(changerMotDePasse("alice", "new"), Issue::Fait);
  EXPECT_TRUE(verifier("alice", "new"));
  EXPECT_FALSE(verifier("alice", "old"));
  // An empty new password is refused, and the previous one still verifies.
  EXPECT_EQ(changerMotDePasse("alice", ""), Issue::MotDePasseVide);
  EXPECT_TRUE(verifier("alice", "new"));
  // Changing the password of an unknown name returns Inconnu and does not create the user.
  EXPECT_EQ(changerMotDePasse("bob", "x"), Issue::Inconnu);
  EXPECT_FALSE(existe("bob"));
}

TEST(UtilisateursTest, RemovedUserLeavesNothingBehindButRightsElsewhere) {
  test::TestSession t(true);
  ASSERT_EQ(ajouterUtilisateur("alice", "pw", "VC"), Issue::Fait);
  ASSERT_EQ(ajouterUtilisateur("demo", "pw"), Issue::Fait);
  // demo also holds rights in another application of the suite.
  t.sql(R"(INSERT INTO "SYSAPPLI" ("IDENT", "CODE", "DESIG") VALUES ('0000000090', 'AUTRE', 'x');
           INSERT INTO "SYSDROIT" ("IDENT", "SYSAPPLI_IDENT", "UTILISATEUR", "DROITS")
           VALUES ('0000000090', '0000000090', 'demo', 'V'))");

  // Removing alice deletes her sign-in entry, her rights row and her SYSUTIL row; a second removal
  // finds nothing and gives Inconnu.
  EXPECT_EQ(supprimerUtilisateur("alice"), Issue::Fait);
  EXPECT_FALSE(existe("alice"));
  EXPECT_FALSE(verifier("alice", "pw"));
  EXPECT_EQ(droits("alice"), "");
  EXPECT_EQ(t.value("SYSDROIT", "IDENT", "UTILISATEUR", "alice"), "<none>");
  EXPECT_EQ(t.value("SYSUTIL", "IDENT", "CODE", "alice"), "<none>");
  EXPECT_EQ(supprimerUtilisateur("alice"), Issue::Inconnu);

  EXPECT_EQ(supprimerUtilisateur("demo"), Issue::Fait);
  EXPECT_EQ(droits("demo"), "");
  // Removing demo leaves its rights in the other application and its SYSUTIL row in place, while
  // droits, read for this application, turns empty.
  EXPECT_EQ(t.value("SYSDROIT", "DROITS", "IDENT", "0000000090"), "V");
  EXPECT_EQ(t.value("SYSUTIL", "CODE", "CODE", "demo"), "demo");
  // lecteur never signed in: not a user of ours to remove.
  EXPECT_EQ(supprimerUtilisateur("lecteur"), Issue::Inconnu);
  // The failed removal leaves lecteur's rights as they were.
  EXPECT_EQ(droits("lecteur"), "VI");
}

TEST(UtilisateursTest, DatabaseWithoutTheTableHasNoUsers) {
  test::TestSession t(true);
  t.sql(R"(DROP TABLE "QUARVO_UTILISATEURS")");
  // Without the users table, nobody exists or signs in, and removal gives Inconnu. droits still
  // reads SYSDROIT, so demo keeps VCAIMS.
  EXPECT_TRUE(utilisateurs().empty());
  EXPECT_FALSE(existe("demo"));
  EXPECT_FALSE(verifier("demo", "pw"));
  EXPECT_EQ(supprimerUtilisateur("demo"), Issue::Inconnu);
  EXPECT_EQ(droits("demo"), "VCAIMS");
}

// A refusal of an unknown name that came back at once would tell which names exist.
TEST(UtilisateursTest, UnknownNameTakesTheTimeOfAWrongPassword) {
  test::TestSession t(false);
  ASSERT_EQ(ajouterUtilisateur("alice", "pw"), Issue::Fait);
  using Clock = std::chrono::steady_clock;
  // steady_clock is used because it never jumps with changes to the wall clock; each call times
  // one failed verification.
  auto duree = [](const std::string& nom) {
    auto debut = Clock::now();
    EXPECT_FALSE(verifier(nom, "wrong"));
    return Clock::now() - debut;
  };
  auto connu = duree("alice");
  // Taking the faster of two unknown names damps a single slow run. The test passes if that time
  // exceeds a tenth of the known name's time: with 50 ms known, unknown needs more than 5 ms.
  auto inconnu = std::min(duree("bob"), duree("carol"));
  EXPECT_GT(inconnu * 10, connu);
}

TEST(UtilisateursTest, RandomPasswordsAreLongAndUnambiguous) {
  std::string a = motDePasseAleatoire();
  std::string b = motDePasseAleatoire();
  EXPECT_EQ(a.size(), 16u);
  EXPECT_NE(a, b);
  // Every character of both passwords must be a letter or a digit, and never one of 0, O, 1, l or
  // I.
  for (char c : a + b) {
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
    EXPECT_EQ(std::string("0O1lI").find(c), std::string::npos) << c;
  }
}

}  // namespace
}  // namespace quarvo::web
