// What every store promises its callers (host/table/Store.h), checked on each store: the
// persistent tables of each store and the session's memory tables. A further store joins by
// adding its instantiations at the end (those of PostgreSQL are named "Postgres/...", which
// ctest runs with the tests' cluster); the promises that only a persistent store keeps
// (one moment per read, locks, commits) are checked on the persistent ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/UException.h"
#include "host/table/Bases.h"
#include "host/table/Database.h"
#include "host/table/Table.h"
#include "host/ui/ScriptedDriver.h"
#include "support/TestSession.h"

namespace quarvo::host {
namespace {

// The parameter names a store and a table of it: "store/table".
class PromessesTest : public ::testing::TestWithParam<const char*> {
 protected:
  static std::string magasin() {
    std::string p = GetParam();
    return p.substr(0, p.find('/'));
  }
  static const char* table() { return std::strchr(GetParam(), '/') + 1; }
  void SetUp() override {
    t_.sql(R"(CREATE TABLE "T_PROMESSE" ("IDENT" TEXT NOT NULL PRIMARY KEY, "CODE" TEXT,
               "M" DECIMAL_TEXT, "D" DATE_TEXT, "L" DECIMAL_LIST_TEXT))");
    if (memoire()) {
      // "M_DEBORDEE" is a memory table held to no memory at all: its rows are in its work file
      // from the first one on.
      bool debordee = std::string(table()) == "M_DEBORDEE";
      if (debordee) setenv("QUARVO_WORK_TABLE_MB", "0", 1);
      t_.session().memoire(table()).setKey({"IDENT"});
      if (debordee) unsetenv("QUARVO_WORK_TABLE_MB");
    }
  }
  bool memoire() const { return std::string(table()).rfind("M_", 0) == 0; }
  void inserer(const std::string& ident, const std::string& code,
               const std::string& montant = "0") {
    Table c(nullptr, "VOVOVA", table(), "PROMESSE");
    c.preparer();
    c.ecrire("IDENT", Valeur::chaine(ident));
    c.ecrire("CODE", Valeur::chaine(code));
    c.ecrire("M", Valeur::monnaie(*Monnaie::parse(montant)));
    ASSERT_EQ(c.inserer(), 0) << ident;
  }
  // The identifiers a selection gives, in its order.
  std::vector<std::string> idents(const std::vector<Criterion>& criteres,
                                  const std::vector<std::string>& tri = {}) {
    Table c(nullptr, "VOVOVA", table(), "PROMESSE");
    c.effacerCriteres();
    for (const auto& k : criteres) c.ajouterCritere(k.column, k.op, k.value);
    if (!tri.empty()) {
      if (!c.ouvrirTrie(tri)) return {"(the store cannot order on that)"};
    } else {
      c.ouvrir();
    }
    std::vector<std::string> out;
    while (c.lire(1) == 0) out.push_back(c.valeur("IDENT").toChaine());
    return out;
  }
  test::TestSession t_{magasin()};
};

// Keys order, and "starts with" selects, by the bytes of their UTF-8 text: upper case before
// lower case, accented letters after every ASCII one, never by a language's collation.
TEST_P(PromessesTest, KeysOrderAndStartWithByTheirBytes) {
  std::vector<std::string> cles{"e", "é", "E", "É", "ea", "éa", "z", "Z", "a", "ez", "Éa", "e "};
  for (const auto& k : cles) inserer(k, "x");
  std::vector<std::string> octets = cles;
  std::sort(octets.begin(), octets.end());
  EXPECT_EQ(idents({}), octets);
  EXPECT_EQ(idents({{"IDENT", '/', Valeur::chaine("é")}}), (std::vector<std::string>{"é", "éa"}));
  EXPECT_EQ(idents({{"IDENT", '/', Valeur::chaine("e")}}),
            (std::vector<std::string>{"e", "e ", "ea", "ez"}));
  EXPECT_EQ(idents({{"IDENT", '/', Valeur::chaine("É")}}), (std::vector<std::string>{"É", "Éa"}));
  EXPECT_EQ(idents({{"IDENT", '+', Valeur::chaine("z")}}),
            (std::vector<std::string>{"z", "É", "Éa", "é", "éa"}));
}

// Amounts compare and sort exactly, to the millionth, even where binary floating point cannot
// tell them apart (sixteen significant digits and more).
TEST_P(PromessesTest, AmountsCompareAndSortExactly) {
  inserer("a", "", "1234567890123.456789");
  inserer("b", "", "1234567890123.456788");
  inserer("c", "", "1234567890123.45679");
  inserer("d", "", "-1234567890123.456789");
  inserer("e", "", "0.000001");
  inserer("f", "", "9223372036854.775807");
  auto m = [](const char* t) { return Valeur::monnaie(*Monnaie::parse(t)); };
  EXPECT_EQ(idents({{"M", '+', m("1234567890123.456789")}}),
            (std::vector<std::string>{"a", "c", "f"}));
  EXPECT_EQ(idents({{"M", '-', m("1234567890123.456788")}}),
            (std::vector<std::string>{"b", "d", "e"}));
  EXPECT_EQ(idents({{"M", '+', m("1234567890123.456789")}, {"M", '-', m("1234567890123.456789")}}),
            (std::vector<std::string>{"a"}));
  EXPECT_EQ(idents({{"M", '-', m("0")}}), (std::vector<std::string>{"d"}));
  EXPECT_EQ(idents({}, {"M"}), (std::vector<std::string>{"d", "e", "b", "a", "c", "f"}));
}

// Every value is bound, never spliced into a query's text: quotes and SQL in a value are data.
TEST_P(PromessesTest, ValuesAreDataWhateverTheyHold) {
  const std::string ruse = "x' OR '1'='1";
  const std::string ordre = "'; DROP TABLE \"T_PROMESSE\"; --";
  inserer("1", ruse);
  inserer("2", ordre);
  inserer("3", "x");
  EXPECT_EQ(idents({{"CODE", '=', Valeur::chaine(ruse)}}), (std::vector<std::string>{"1"}));
  EXPECT_EQ(idents({{"CODE", '/', Valeur::chaine("'")}}), (std::vector<std::string>{"2"}));
  EXPECT_EQ(idents({}), (std::vector<std::string>{"1", "2", "3"}));
  Table c(nullptr, "VOVOVA", table(), "PROMESSE");
  ASSERT_EQ(c.chercher(3, "IDENT", '=', Valeur::chaine("2")), 0);
  EXPECT_EQ(c.valeur("CODE").toChaine(), ordre);
}

// A list of amounts (or dates) is its values joined by ';', on every store, so that dumps read
// the same whichever store holds them; an empty date sorts before every date.
TEST_P(PromessesTest, ListsKeepTheirJoinedTextAndAnEmptyDateSortsFirst) {
  for (const char* ident : {"a", "b", "c"}) inserer(ident, "");
  Table c(nullptr, "VOVOVA", table(), "PROMESSE");
  for (auto [ident, date] : {std::pair{"a", "2026-12-31"}, {"b", ""}, {"c", "2026-01-01"}}) {
    ASSERT_EQ(c.chercher(3, "IDENT", '=', Valeur::chaine(ident)), 0);
    c.ecrire("D", Valeur::date(*Date::parse(date)));
    c.ecrire("L", Valeur::chaine(std::string(date).empty() ? "0.00" : "1035.00;-0.50;7.25"));
    ASSERT_EQ(c.modifier(), 0) << ident;
  }
  EXPECT_EQ(idents({}, {"D"}), (std::vector<std::string>{"b", "c", "a"}));
  ASSERT_EQ(c.chercher(3, "IDENT", '=', Valeur::chaine("b")), 0);
  EXPECT_EQ(c.valeur("L").toChaine(), "0.00");
  if (!memoire()) {
    EXPECT_EQ(t_.db().interroger(R"(SELECT "L" FROM "T_PROMESSE" WHERE "IDENT" = ?)",
                                 {Valeur::chaine("a")}),
              (std::vector<std::vector<std::string>>{{"1035.00;-0.50;7.25"}}));
  }
}

// A bulk load writes every row it is given, whatever its text holds and however many batches
// it takes, but those the table refuses, which are named by their rank; the rest stays.
TEST_P(PromessesTest, ABulkLoadWritesEveryRowButTheRefusedOnes) {
  inserer("k0005", "already there");
  const std::string texte = "tab\there, line\nbreak, back\\slash, \\N, return\r";
  std::vector<size_t> refusees;
  {
    Transaction tx(t_.db());
    Table c(nullptr, "VOVOVA", table(), "CHARGEMENT");
    c.commencerChargement([&](size_t rang, const Row& row) {
      refusees.push_back(rang);
      EXPECT_FALSE(row.values.empty());
    });
    auto ajouter = [&](int n) {
      char ident[8];
      std::snprintf(ident, sizeof ident, "k%04d", n);
      c.preparer();
      c.ecrire("IDENT", Valeur::chaine(ident));
      c.ecrire("CODE", Valeur::chaine(n == 1 ? texte : "c"));
      c.ecrire("M", Valeur::monnaie(*Monnaie::parse(n == 2 ? "1234567890123.456789" : "-0.5")));
      c.ecrire("D", Valeur::date(*Date::parse(n == 3 ? "2026-02-28" : "")));
      c.ecrire("L", Valeur::chaine("1035.00;-0.50;7.25"));
      EXPECT_EQ(c.inserer(), 0);
    };
    for (int n = 0; n < 4500; ++n) ajouter(n);
    ajouter(4000);  // twice in the same load
    c.terminerChargement();
    tx.commit();
  }
  // A memory table's key orders its rows and refuses none.
  const bool refuse = !memoire();
  const std::vector<size_t> attendues =
      refuse ? std::vector<size_t>{5, 4500} : std::vector<size_t>{};
  EXPECT_EQ(refusees, attendues);
  Table c(nullptr, "VOVOVA", table(), "PROMESSE");
  EXPECT_EQ(c.compter(), refuse ? 4500 : 4502);
  ASSERT_EQ(c.chercher(3, "IDENT", '=', Valeur::chaine("k0001")), 0);
  EXPECT_EQ(c.valeur("CODE").toChaine(), texte);
  EXPECT_EQ(c.valeur("D").toChaine(), Valeur::date(Date()).toChaine());
  ASSERT_EQ(c.chercher(3, "IDENT", '=', Valeur::chaine("k0002")), 0);
  EXPECT_EQ(c.valeur("M").toChaine(),
            Valeur::monnaie(*Monnaie::parse("1234567890123.456789")).toChaine());
  ASSERT_EQ(c.chercher(3, "IDENT", '=', Valeur::chaine("k0003")), 0);
  EXPECT_EQ(c.valeur("D").toChaine(), Valeur::date(*Date::parse("2026-02-28")).toChaine());
  EXPECT_EQ(c.valeur("L").toChaine(), "1035.00;-0.50;7.25");
  if (!refuse) return;
  ASSERT_EQ(c.chercher(3, "IDENT", '=', Valeur::chaine("k0005")), 0);
  EXPECT_EQ(c.valeur("CODE").toChaine(), "already there");
}

// A selection's rows read after this connection changed or removed some of them read as
// written: what a store may keep of a selection never hides a write made through it.
TEST_P(PromessesTest, ASelectionReadAfterAWriteReadsWhatWasWritten) {
  for (const char* ident : {"1", "2", "3", "4"}) inserer(ident, "avant");
  // Rows read before the selection is made, and written after, as a document writes the rows
  // it loaded while a list shows them.
  Table deux(nullptr, "VOVOVA", table(), "DEUX");
  ASSERT_EQ(deux.chercher(3, "IDENT", '=', Valeur::chaine("2")), 0);
  Table trois(nullptr, "VOVOVA", table(), "TROIS");
  ASSERT_EQ(trois.chercher(3, "IDENT", '=', Valeur::chaine("3")), 0);
  Table lue(nullptr, "VOVOVA", table(), "LUE");
  lue.ouvrir();
  ASSERT_EQ(lue.lire(1), 0);
  deux.ecrire("CODE", Valeur::chaine("apres"));
  ASSERT_EQ(deux.modifier(), 0);
  ASSERT_EQ(trois.supprimer(), 0);
  std::vector<std::string> lues;
  while (lue.lire(1) == 0) {
    lues.push_back(lue.valeur("IDENT").toChaine() + "=" + lue.valeur("CODE").toChaine());
  }
  EXPECT_EQ(lues, (std::vector<std::string>{"2=apres", "4=avant"}));
}

// A selection of thousands of rows gives every one of them, in key order, each with its own
// values, however much of it the store holds at once.
TEST_P(PromessesTest, ALongSelectionGivesEveryRowWithItsOwnValues) {
  {
    Transaction tx(t_.db());
    Table c(nullptr, "VOVOVA", table(), "CHARGEMENT");
    c.commencerChargement([](size_t, const Row&) { ADD_FAILURE() << "a row was refused"; });
    for (int n = 0; n < 5000; ++n) {
      char ident[8];
      std::snprintf(ident, sizeof ident, "k%04d", n);
      c.preparer();
      c.ecrire("IDENT", Valeur::chaine(ident));
      c.ecrire("CODE", Valeur::chaine("c" + std::to_string(n)));
      EXPECT_EQ(c.inserer(), 0);
    }
    c.terminerChargement();
    tx.commit();
  }
  Table c(nullptr, "VOVOVA", table(), "PROMESSE");
  c.ouvrir();
  int n = 0;
  while (c.lire(1) == 0) {
    char ident[8];
    std::snprintf(ident, sizeof ident, "k%04d", n);
    ASSERT_EQ(c.valeur("IDENT").toChaine(), ident);
    ASSERT_EQ(c.valeur("CODE").toChaine(), "c" + std::to_string(n));
    ++n;
  }
  EXPECT_EQ(n, 5000);
}

INSTANTIATE_TEST_SUITE_P(ChaqueMagasin, PromessesTest,
                         ::testing::Values("sqlite/T_PROMESSE", "sqlite/M_PROMESSE",
                                           "sqlite/M_DEBORDEE"));
INSTANTIATE_TEST_SUITE_P(Postgres, PromessesTest, ::testing::Values("postgresql/T_PROMESSE"));

// The promises of a store that several connections share: a second connection to the same
// database, as another process would hold.
class PromessesPersistantesTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    t_.sql(R"(CREATE TABLE "T_PROMESSE" ("IDENT" TEXT NOT NULL PRIMARY KEY, "CODE" TEXT))");
    autre_ = ouvrirBase(t_.db().path(), false);
    autre_->delaiAttente(std::chrono::milliseconds(200));
    session_ = std::make_unique<Session>(*autre_, ui_, "DEMO", "autre");
  }
  // Writes row `ident` from the other connection (its code, inserting it when missing),
  // committed; false when it could not (this connection holds what the write needs).
  bool ecrireAilleurs(const std::string& ident, const std::string& code = "") {
    Session::Scope scope(*session_);
    try {
      Transaction tx(*autre_);
      Table c(nullptr, "VOVOVA", "T_PROMESSE", "AILLEURS");
      c.verrouiller('E');
      if (c.chercher(3, "IDENT", '=', Valeur::chaine(ident)) == 0) {
        c.ecrire("CODE", Valeur::chaine(code));
        if (c.modifier() != 0) return false;
      } else {
        c.preparer();
        c.ecrire("IDENT", Valeur::chaine(ident));
        c.ecrire("CODE", Valeur::chaine(code));
        if (c.inserer() != 0) return false;
      }
      tx.commit();
      return true;
    } catch (const UException&) {
      return false;
    }
  }
  int64_t compter() {
    Table c(nullptr, "VOVOVA", "T_PROMESSE", "ICI");
    return c.compter();
  }
  test::TestSession t_{std::string(GetParam())};
  std::unique_ptr<Database> autre_;
  ScriptedDriver ui_;
  std::unique_ptr<Session> session_;
};

// A read of one moment sees none of what commits after it began; the next read sees it.
TEST_P(PromessesPersistantesTest, AReadOfOneMomentSeesNoLaterCommit) {
  {
    Lecture moment(t_.db());
    EXPECT_EQ(compter(), 0);
    ASSERT_TRUE(ecrireAilleurs("1"));
    EXPECT_EQ(compter(), 0);
  }
  EXPECT_EQ(compter(), 1);
}

// A row locked for a change stays locked to the end of its transaction: another writer of that
// row waits (here past its wait, and writes nothing) until it commits, then writes.
TEST_P(PromessesPersistantesTest, ALockHoldsToTheEndOfItsTransaction) {
  ASSERT_TRUE(ecrireAilleurs("1", "a"));
  {
    Transaction tx(t_.db());
    Table c(nullptr, "VOVOVA", "T_PROMESSE", "ICI");
    c.verrouiller('E');
    ASSERT_EQ(c.chercher(3, "IDENT", '=', Valeur::chaine("1")), 0);
    c.ecrire("CODE", Valeur::chaine("b"));
    ASSERT_EQ(c.modifier(), 0);
    EXPECT_FALSE(ecrireAilleurs("1", "c"));
    tx.commit();
  }
  EXPECT_EQ(t_.value("T_PROMESSE", "CODE", "IDENT", "1"), "b");
  EXPECT_TRUE(ecrireAilleurs("1", "c"));
  EXPECT_EQ(t_.value("T_PROMESSE", "CODE", "IDENT", "1"), "c");
}

// A row locked for a change reads as the last commit left it, even when a selection made
// before another connection's commit gave it: the change builds on what is stored.
TEST_P(PromessesPersistantesTest, ALockedRowReadsAsTheLastCommitLeftIt) {
  for (const char* ident : {"1", "2", "3"}) ASSERT_TRUE(ecrireAilleurs(ident, "a"));
  Table c(nullptr, "VOVOVA", "T_PROMESSE", "ICI");
  c.verrouiller('E');
  c.ouvrir();
  ASSERT_TRUE(ecrireAilleurs("2", "b"));
  Transaction tx(t_.db());
  std::vector<std::string> lues;
  while (c.lire(1) == 0) {
    lues.push_back(c.valeur("IDENT").toChaine() + "=" + c.valeur("CODE").toChaine());
  }
  EXPECT_EQ(lues, (std::vector<std::string>{"1=a", "2=b", "3=a"}));
}

// A row read after its transaction rolled back reads as committed, not as the undone write
// left it, even from a selection made inside that transaction.
TEST_P(PromessesPersistantesTest, ARowReadAfterARollbackReadsAsCommitted) {
  for (const char* ident : {"1", "2"}) ASSERT_TRUE(ecrireAilleurs(ident, "a"));
  Table lue(nullptr, "VOVOVA", "T_PROMESSE", "LUE");
  {
    Transaction tx(t_.db());
    Table c(nullptr, "VOVOVA", "T_PROMESSE", "ICI");
    c.verrouiller('E');
    ASSERT_EQ(c.chercher(3, "IDENT", '=', Valeur::chaine("2")), 0);
    c.ecrire("CODE", Valeur::chaine("annule"));
    ASSERT_EQ(c.modifier(), 0);
    lue.ouvrir();
  }
  std::vector<std::string> lues;
  while (lue.lire(1) == 0) {
    lues.push_back(lue.valeur("IDENT").toChaine() + "=" + lue.valeur("CODE").toChaine());
  }
  EXPECT_EQ(lues, (std::vector<std::string>{"1=a", "2=a"}));
}

// A transaction that ends without its commit leaves nothing of what it wrote.
TEST_P(PromessesPersistantesTest, WhatAnUncommittedTransactionWroteIsGone) {
  {
    Transaction tx(t_.db());
    Table c(nullptr, "VOVOVA", "T_PROMESSE", "ICI");
    c.preparer();
    c.ecrire("IDENT", Valeur::chaine("1"));
    ASSERT_EQ(c.inserer(), 0);
    EXPECT_EQ(compter(), 1);
  }
  EXPECT_EQ(compter(), 0);
  Session::Scope scope(*session_);
  EXPECT_EQ(compter(), 0);
}

INSTANTIATE_TEST_SUITE_P(ChaqueMagasin, PromessesPersistantesTest, ::testing::Values("sqlite"));
INSTANTIATE_TEST_SUITE_P(Postgres, PromessesPersistantesTest, ::testing::Values("postgresql"));

}  // namespace
}  // namespace quarvo::host
