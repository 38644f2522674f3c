// The schema described once (schema.sql, derivations.tsv): what every store reads, the database
// made from it, and the values the database derives for any writer.
#include "host/table/Schema.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/UException.h"
#include "host/table/Database.h"
#include "support/TestSession.h"

namespace quarvo::host {
namespace {

// Reads the whole file into a string.
std::string lire(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The message of the UException `f` throws, "" when it throws none.
template <typename F>
std::string refus(F f) {
  // Only UException is caught, so any other exception escapes and fails the test.
  try {
    f();
  } catch (const UException& e) {
    return e.what();
  }
  return "";
}

// Each table of the database is the description's, column for column and kind for kind, and
// the database holds no table the description does not make.
// On each store: the parameter names it.
class SchemaStoreTest : public ::testing::TestWithParam<const char*> {};

// Runs once per store named by the parameter (see the instantiations at the end).
TEST_P(SchemaStoreTest, TheDatabaseHoldsWhatTheDescriptionSays) {
  test::TestSession t{std::string(GetParam())};
  auto tables = lireTables(lire(test::sourceDir() / "db" / "schema.sql"));
  // Guards against a schema read that silently yields few tables, which would make the column
  // checks below pass vacuously.
  ASSERT_GT(tables.size(), 50u);
  std::vector<std::string> noms;
  for (const auto& table : tables) {
    noms.push_back(table.nom);
    TableStore* store = t.db().store(table.nom);
    ASSERT_NE(store, nullptr) << table.nom;
    const auto& colonnes = store->schema().columns();
    ASSERT_EQ(colonnes.size(), table.colonnes.size()) << table.nom;
    for (size_t i = 0; i < colonnes.size(); ++i) {
      EXPECT_EQ(colonnes[i].name, table.colonnes[i].nom) << table.nom;
      // The declared type text is mapped to a kind with the same function the stores use, so a
      // kind mismatch shows up here.
      EXPECT_EQ(colonnes[i].kind, colKindFromDeclared(table.colonnes[i].type))
          << table.nom << "." << colonnes[i].name;
    }
  }
  std::sort(noms.begin(), noms.end());
  // noms is sorted first, so this equality holds only if tableNames gives the same names in sorted
  // order with nothing extra.
  EXPECT_EQ(t.db().tableNames(), noms);
}

TEST(SchemaTest, WhatNotEveryStoreReadsIsRefusedByItsStatement) {
  EXPECT_EQ(
      refus([] {
        // Statements are numbered from 1 in the message. The first statement is accepted, so the
        // view is reported as statement 2 with its own text.
        lireTables(R"(CREATE TABLE IF NOT EXISTS "A" ("X" TEXT); CREATE VIEW "V" AS SELECT 1;)");
      }),
      "schema, statement 2 (CREATE VIEW \"V\" AS SELECT 1): not a statement every store reads");
  EXPECT_EQ(refus([] { lireTables(R"(INSERT INTO "A" VALUES ('x'))"); }),
            "schema, statement 1 (INSERT INTO \"A\" VALUES ('x')): a row of the schema is inserted "
            "only WHERE NOT EXISTS");
  // The column's declared kind must be one a store knows; the error names the column and the kind.
  EXPECT_EQ(refus([] { lireTables(R"(CREATE TABLE IF NOT EXISTS "A" ("X" MONEY))"); }),
            "schema, statement 1 (CREATE TABLE IF NOT EXISTS \"A\" (\"X\" MONEY)): column X: no "
            "store knows the kind 'MONEY'");
  // Semicolons and dashes inside quotes, comments, constraints of the table: read through.
  auto tables = lireTables(R"(-- a comment; with a semicolon
    CREATE TABLE IF NOT EXISTS "A" ("X" TEXT DEFAULT 'a;b -- c', "Y" DECIMAL_LIST_TEXT,
                                    PRIMARY KEY ("X", "Y"));)");
  // The semicolons inside the comment and the quoted default split nothing. The table-level
  // PRIMARY KEY clause is not counted as a column, which leaves X and Y.
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].colonnes.size(), 2u);
  EXPECT_EQ(tables[0].colonnes[1].type, "DECIMAL_LIST_TEXT");
}

TEST(SchemaTest, ADerivationThatDoesNotReadIsNamedByItsLine) {
  auto ligne2 = [](const std::string& texte) {
    return refus([&] { lireDerivations("# comment\n" + texte + "\n"); });
  };
  EXPECT_EQ(ligne2("K\tT\tC\tjoined"),
            "derivations, line 2: a joined key names two sources or more");
  EXPECT_EQ(ligne2("K\tT\tC\tsum\tA,B"),
            "derivations, line 2: unknown rule 'sum' (joined, before, rowkey)");
  EXPECT_EQ(ligne2("K\tT\tC\tjoined\tA,,B"), "derivations, line 2: '' is not a column name");
  EXPECT_EQ(ligne2("K\tT\tC\"; DROP\tjoined\tA,B"),
            "derivations, line 2: 'C\"; DROP' is not a name of the schema");
  EXPECT_EQ(ligne2("K\tT\tC\tbefore\tA\nK\tT\tD\tbefore\tB"),
            "derivations, line 3: 'K' of T is already the name of a rule");
  EXPECT_EQ(ligne2("K T C joined A,B"),
            "derivations, line 2: expected name, table, column, rule and sources separated by "
            "tabs");
  // A trailing comma is read as an empty third source here, whereas an empty name between commas
  // is refused above.
  auto d = lireDerivations("K\tT\tC\tjoined\tA,B,\n");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].sources, (std::vector<std::string>{"A", "B", ""}));
}

// Rows written by another program, in plain SQL, get the keys, the budget and the staging
// identifiers the database derives, on insert and when a source changes.
TEST_P(SchemaStoreTest, RowsAnotherProgramWritesGetTheirDerivedValues) {
  test::TestSession t{std::string(GetParam())};
  Database& db = t.db();
  db.execScript(R"(
    INSERT INTO "QUARVO" ("IDENT", "AFLBUD_IDENT", "COMPOSANT", "COMPOSANT_IDENT", "PIECE")
      VALUES ('L1', '0000000211', 'GAPECOM', '0000000401', 'CF1');
    INSERT INTO "QUARVO" ("IDENT", "AFLBUD_IDENT", "COMPOSANT") VALUES ('L2', '0000000212', 'AFMOUV');
    INSERT INTO "AFEBUD" ("IDENT", "AFAFFA_CODE", "PIECE") VALUES ('B1', 'AFF9', 'BU1');
    INSERT INTO "AFLBUD" ("IDENT", "NUMERO") VALUES ('N1', '0000000299|4');
    INSERT INTO "AFLBUD" ("IDENT", "NUMERO", "AFEBUD_IDENT") VALUES ('N2', '0000000299|5', 'Z');
    INSERT INTO "AFLBUD" ("IDENT", "NUMERO") VALUES ('N3', '|6');
    INSERT INTO "IMM_PIECE_CF" ("NUMERO_DOC") VALUES ('D1');
    INSERT INTO "IMM_PIECE_CF" ("NUMERO_DOC") VALUES ('D2');
    INSERT INTO "IMM_PIECE_CF" ("IDENT", "NUMERO_DOC") VALUES ('MINE', 'D3');)");
  // Lists the derived columns of the rows written below, each query sorted by its first column,
  // with values separated by spaces and one row per line.
  auto etat = [&] {
    std::string out;
    for (const char* sql :
         {R"(SELECT "IDENT", "CLE_COMPO", "CLE_COMPO2" FROM "QUARVO" WHERE "IDENT" LIKE 'L%')",
          R"(SELECT "IDENT", "CLE_COMPO2" FROM "AFEBUD" WHERE "IDENT" = 'B1')",
          R"(SELECT "IDENT", "AFEBUD_IDENT" FROM "AFLBUD" WHERE "IDENT" LIKE 'N%')",
          R"(SELECT "NUMERO_DOC", "IDENT" FROM "IMM_PIECE_CF")"}) {
      for (const auto& row : db.interroger(std::string(sql) + " ORDER BY 1")) {
        for (size_t i = 0; i < row.size(); ++i) out += (i > 0 ? " " : "") + row[i];
        out += "\n";
      }
    }
    return out;
  };
  std::string avant = etat();
  // The staging rows' identifiers come from the store's row keys: ten digits, in load order.
  auto d1 = avant.find("D1 "), d2 = avant.find("D2 ");
  ASSERT_NE(d1, std::string::npos);
  ASSERT_NE(d2, std::string::npos);
  // Each "Dn " prefix is three characters long and is followed by a ten-digit identifier.
  std::string i1 = avant.substr(d1 + 3, 10), i2 = avant.substr(d2 + 3, 10);
  // Both strings are ten digits long, so string order equals numeric order, which confirms the
  // load order.
  EXPECT_LT(i1, i2);
  EXPECT_EQ(i1.find_first_not_of("0123456789"), std::string::npos) << i1;
  // L2 has no PIECE, so its keys end with an empty part. N1's budget is NUMERO up to the "|", N2
  // keeps its explicit Z, and N3's NUMERO starts with "|", giving an empty value. D3 keeps the
  // IDENT it was given.
  EXPECT_EQ(avant,
            "L1 0000000211|GAPECOM|CF1 GAPECOM|0000000401|\n"
            "L2 0000000212|AFMOUV| AFMOUV||\n"
            "B1 AFF9|BU1\n"
            "N1 0000000299\n"
            "N2 Z\n"
            "N3 \n"
            "D1 " +
                i1 +
                "\n"
                "D2 " +
                i2 +
                "\n"
                "D3 MINE\n");
  // These updates change only source columns. The checks below expect the derived values to
  // follow, including N2's explicit Z being replaced.
  db.execScript(R"(
    UPDATE "QUARVO" SET "PIECE" = 'CF2', "COMPOSANT_IDENT" = '0000000402' WHERE "IDENT" = 'L1';
    UPDATE "AFEBUD" SET "AFAFFA_CODE" = 'AFF8' WHERE "IDENT" = 'B1';
    UPDATE "AFLBUD" SET "NUMERO" = '0000000300|1' WHERE "IDENT" IN ('N2', 'N3');)");
  std::string apres = etat();
  EXPECT_NE(apres.find("L1 0000000211|GAPECOM|CF2 GAPECOM|0000000402|\n"), std::string::npos)
      << apres;
  EXPECT_NE(apres.find("B1 AFF8|BU1\n"), std::string::npos) << apres;
  EXPECT_NE(apres.find("N1 0000000299\nN2 0000000300\nN3 0000000300\n"), std::string::npos)
      << apres;
}

// Each parameterised test runs once against SQLite and once against PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Sqlite, SchemaStoreTest, ::testing::Values("sqlite"));
INSTANTIATE_TEST_SUITE_P(Postgres, SchemaStoreTest, ::testing::Values("postgresql"));

}  // namespace
}  // namespace quarvo::host
