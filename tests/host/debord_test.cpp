// A memory table past its bound keeps its rows in its work file: what the cursors see does not
// change, whatever the rows hold and whenever the table moves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/automate/Export.h"
#include "host/automate/Parcours.h"
#include "host/table/MemoryStore.h"
#include "host/table/Table.h"
#include "support/TestSession.h"

namespace quarvo::host {
namespace {

class DebordTest : public ::testing::Test {
 protected:
  // A bound of one megabyte: some two thousand rows of this test.
  void SetUp() override {
    setenv("QUARVO_WORK_TABLE_MB", "1", 1);
    store_ = &t_.session().memoire("M_TRAVAIL");
    unsetenv("QUARVO_WORK_TABLE_MB");
    store_->setKey({"IDENT"});
  }
  void inserer(Table& c, int n) {
    char ident[16];
    std::snprintf(ident, sizeof ident, "k%05d", n);
    c.preparer();
    c.ecrire("IDENT", Valeur::chaine(ident));
    c.ecrire("TEXTE", Valeur::chaine(std::string(200, 'a' + n % 26)));
    c.ecrire("M", Valeur::monnaie(Monnaie::fromMicros(n * 10'000)));
    c.ecrire("D", Valeur::date(Date::of(2026, 1 + n % 12, 1 + n % 28)));
    ASSERT_EQ(c.inserer(), 0);
  }
  // The rows in the order of `tri` (key order when empty), as "IDENT=column" for `colonne`.
  std::string lire(const std::vector<std::string>& tri, const std::string& colonne, int max) {
    Table c(nullptr, "VOVOVA", "M_TRAVAIL", "LIRE");
    if (!c.ouvrirTrie(tri)) return "(cannot order)";
    std::string out;
    for (int i = 0; i < max && c.lire(1) == 0; ++i) {
      out += c.valeur("IDENT").toChaine() + "=" + c.valeur(colonne).toChaine() + " ";
    }
    return out;
  }
  test::TestSession t_{std::string("sqlite")};
  MemoryStore* store_ = nullptr;
};

// The table moves out past its bound: a cursor standing on a row keeps it as it read it, a
// column first written after the move reads back, amounts and dates keep their order, and the
// emptied table comes back to memory.
TEST_F(DebordTest, RowsMoveOutPastTheBoundAndTheCursorsSeeNoDifference) {
  Table c(nullptr, "VOVOVA", "M_TRAVAIL", "ECRIRE");
  inserer(c, 0);
  Table premiere(nullptr, "VOVOVA", "M_TRAVAIL", "PREMIERE");
  ASSERT_EQ(premiere.chercher(3, "IDENT", '=', Valeur::chaine("k00000")), 0);
  // The cursor that inserts the row taking the table out reads that row still.
  int n = 1;
  for (; !store_->debordee(); ++n) inserer(c, n);
  EXPECT_EQ(c.valeur("M").toChaine(),
            Valeur::monnaie(Monnaie::fromMicros((n - 1) * 10'000)).toChaine());
  for (; n < 5000; ++n) inserer(c, n);
  EXPECT_EQ(premiere.valeur("TEXTE").toChaine(), std::string(200, 'a'));
  EXPECT_EQ(store_->size(), 5000u);

  ASSERT_EQ(c.chercher(3, "IDENT", '=', Valeur::chaine("k04321")), 0);
  c.ecrire("NOUVELLE", Valeur::entier(42));
  c.ecrire("M", Valeur::monnaie(Monnaie::fromMicros(-1)));
  ASSERT_EQ(c.modifier(), 0);
  EXPECT_EQ(lire({"M"}, "NOUVELLE", 2), "k04321=42 k00000=0 ");
  EXPECT_EQ(lire({"D", "IDENT"}, "D", 2), "k00000=01/01/2026 k00084=01/01/2026 ");

  c.effacerCriteres();
  c.ajouterCritere("IDENT", '/', Valeur::chaine("k0432"));
  c.ajouterCritere("M", '+', Valeur::monnaie(Monnaie::fromMicros(43'220'000)));
  EXPECT_EQ(c.compter(), 8);

  c.effacerCriteres();
  c.supprimerTout();
  EXPECT_FALSE(store_->debordee());
  inserer(c, 7);
  EXPECT_EQ(lire({}, "M", 5), "k00007=0.07 ");
}

// A cell of another kind than its column's comes back as it was written, and the table still
// orders it as in memory: a number among texts by its display text.
TEST_F(DebordTest, ACellOfAnotherKindKeepsItsKindAndItsPlace) {
  Table c(nullptr, "VOVOVA", "M_TRAVAIL", "ECRIRE");
  for (int n = 0; n < 3000; ++n) inserer(c, n);
  ASSERT_TRUE(store_->debordee());
  Row row;
  row.values.resize(store_->schema().columns().size());
  row.values[*store_->schema().index("IDENT")] = Valeur::entier(7);
  row.values[*store_->schema().index("TEXTE")] = Valeur::simple(2.5f);
  row.values[*store_->schema().index("M")] = Valeur::monnaie(Monnaie());
  row.values[*store_->schema().index("D")] = Valeur::date(Date());
  store_->insert(row);
  EXPECT_EQ(lire({"TEXTE"}, "TEXTE", 1), "7=2.5 ");
  ASSERT_EQ(c.chercher(3, "IDENT", '=', Valeur::entier(7)), 0);
  EXPECT_EQ(c.valeur("TEXTE").kind(), Kind::Simple);
  // Keys order as texts: "7" before every "k...".
  EXPECT_EQ(lire({}, "IDENT", 2), "7=7 k00000=k00000 ");
}

// The sorted walks of the printing and the exports order texts naturally ("BC 9" before
// "BC 10"): a table in its work file gives them the order a table in memory gives.
TEST_F(DebordTest, SortedWalksOrderTextsNaturallyAsInMemory) {
  t_.session().memoire("M_EN_MEMOIRE").setKey({"IDENT"});
  const char* pieces[] = {"BC 10", "BC 9", "BC 009", "BC 9a", "", "F 1", "BC 10", "bc 2", "BC 100"};
  for (const char* table : {"M_TRAVAIL", "M_EN_MEMOIRE"}) {
    Table c(nullptr, "VOVOVA", table, "ECRIRE");
    for (int n = 0; n < 6000; ++n) {
      c.preparer();
      c.ecrire("IDENT", Valeur::chaine(std::to_string(n)));
      c.ecrire("PIECE", Valeur::chaine(pieces[n % 9]));
      c.ecrire("M", Valeur::monnaie(Monnaie::fromMicros((n % 7) * 1'000'000 - 3'000'000)));
      ASSERT_EQ(c.inserer(), 0);
    }
  }
  ASSERT_TRUE(store_->debordee());
  ASSERT_FALSE(t_.session().memoire("M_EN_MEMOIRE").debordee());
  auto ordre = [](const char* table) {
    Table c(nullptr, "VOVOVA", table, "LIRE");
    std::string out;
    for (RowId id : selectionTriee(c, {"PIECE", "M"}, comparerTri)) {
      if (c.aller(id) != 0) return std::string("(gone)");
      out += c.valeur("PIECE").toChaine() + ";" + c.valeur("M").toChaine() + ";" +
             c.valeur("IDENT").toChaine() + " ";
    }
    return out;
  };
  std::string enMemoire = ordre("M_EN_MEMOIRE");
  EXPECT_EQ(ordre("M_TRAVAIL"), enMemoire);
  EXPECT_LT(enMemoire.find("BC 9;"), enMemoire.find("BC 10;"));
}

}  // namespace
}  // namespace quarvo::host
