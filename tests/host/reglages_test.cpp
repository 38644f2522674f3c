// The settings as a batch reads them (host/session/Reglages.h): once for the whole batch, again
// by the next one, and at every question outside a batch.
#include "host/session/Reglages.h"

#include <gtest/gtest.h>

#include "support/TestSession.h"

namespace quarvo::host {
namespace {

class ReglagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.sql(R"(CREATE TABLE "T_REGLAGE" ("IDENT" TEXT NOT NULL PRIMARY KEY, "GENRE" INTEGER,
               "VALEUR" TEXT);
              INSERT INTO "T_REGLAGE" ("IDENT", "GENRE", "VALEUR") VALUES ('1', 1, 'a'), ('2', 2, 'b');)");
  }
  // The value of the setting of kind `genre`, as the session's settings give it.
  std::string valeur(int genre) {
    Reglages& r = t_.session().reglages();
    const Row* row = r.premiere("T_REGLAGE", {{"GENRE", '=', Valeur::entier(genre)}});
    return row != nullptr ? r.valeur("T_REGLAGE", *row, "VALEUR").toChaine() : "(none)";
  }
  void changer(const std::string& ident, const std::string& valeur) {
    t_.sql(R"(UPDATE "T_REGLAGE" SET "VALEUR" = ')" + valeur + R"(' WHERE "IDENT" = ')" + ident +
           "'");
  }
  test::TestSession t_{false};
};

TEST_F(ReglagesTest, OutsideABatchEveryQuestionReadsTheDatabase) {
  EXPECT_EQ(valeur(1), "a");
  changer("1", "a2");
  EXPECT_EQ(valeur(1), "a2");
  EXPECT_EQ(valeur(3), "(none)");
}

TEST_F(ReglagesTest, ABatchReadsEachSettingOnceAndTheNextBatchReadsItAgain) {
  {
    Reglages::Lot lot(t_.session().reglages());
    EXPECT_EQ(valeur(1), "a");
    changer("1", "a2");
    changer("2", "b2");
    EXPECT_EQ(valeur(1), "a");
    EXPECT_EQ(valeur(2), "b2");  // another question, read when first asked
    {
      Reglages::Lot inner(t_.session().reglages());
      EXPECT_EQ(valeur(1), "a");
    }
    EXPECT_EQ(valeur(1), "a");  // the end of a batch run inside another forgets nothing
  }
  EXPECT_EQ(valeur(1), "a2");
  Reglages::Lot suivant(t_.session().reglages());
  EXPECT_EQ(valeur(1), "a2");
}

}  // namespace
}  // namespace quarvo::host
