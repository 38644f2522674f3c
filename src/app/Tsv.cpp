/*
 * Moves rows between a database table and tab-separated text. loadTsv reads a header, checks every
 * column name, then bulk-loads each record inside one transaction. It keeps each row's starting
 * line so that the first row the database refuses can be named once loading ends. dumpTsv prints
 * every schema column as a header, then each row matching the equality criteria. Both go through
 * persistentStore, which accepts only tables of the database itself.
 */
#include "app/Tsv.h"

#include <optional>
#include <vector>

#include "app/Workspace.h"
#include "host/TexteTabule.h"
#include "host/table/Table.h"

namespace quarvo::app {

using namespace host;

namespace {

TableStore& persistentStore(Session& session, const std::string& table) {
  // Names that Session::isMemoryName accepts are reported as unknown tables even if they exist, so
  // only persistent stores are loaded or dumped.
  TableStore* store = Session::isMemoryName(table) ? nullptr : session.db().store(table);
  if (store == nullptr) throw UsageError("unknown table " + table);
  return *store;
}

}  // namespace

size_t loadTsv(Session& session, const std::string& table, std::istream& in,
               const std::string& source) {
  TableStore& store = persistentStore(session, table);
  std::string record;
  size_t lines = 0;
  // `lines` receives how many physical lines the record spanned. A quoted value holding a line end
  // makes it more than 1.
  if (!lireEnregistrementTsv(in, record, lines)) {
    throw UsageError(source + ": empty file, no header line");
  }
  auto header = cellulesTsv(record);
  // Every header name is checked before the transaction starts, so a bad column loads nothing.
  for (const auto& name : header) {
    if (!store.schema().index(name)) {
      throw UsageError(source + ":1: table " + table + " has no column '" + name + "'");
    }
  }
  Transaction tx(session.db());
  Table cursor(nullptr, "VOVOVA", table, "CHARGEMENT");
  // The rows go in bulk; the line of each, to name the first one the database refuses.
  std::vector<size_t> linesOf;
  std::optional<size_t> refused;
  // The callback gets the rank of a refused row in insertion order. That rank indexes linesOf, and
  // only the first refusal is kept.
  cursor.commencerChargement([&](size_t rank, const Row&) {
    if (!refused) refused = linesOf[rank];
  });
  size_t lineNo = lines + 1;  // the line the next record starts on
  size_t loaded = 0;
  for (; lireEnregistrementTsv(in, record, lines); lineNo += lines) {
    // Empty records load nothing but still advance lineNo, so later messages keep the file's real
    // line numbers.
    if (record.empty()) continue;
    auto cells = cellulesTsv(record);
    std::string where = source + ":" + std::to_string(lineNo) + ": ";
    if (cells.size() != header.size()) {
      throw UsageError(where + std::to_string(cells.size()) + " values for " +
                       std::to_string(header.size()) + " columns");
    }
    cursor.preparer();
    for (size_t i = 0; i < cells.size(); ++i) {
      // ecrire fails when the text does not convert to the column's kind. The message names that
      // kind, looked up through the schema.
      if (!cursor.ecrire(header[i], Valeur::chaine(cells[i]))) {
        const auto& col = store.schema().columns()[*store.schema().index(header[i])];
        throw UsageError(where + "column " + header[i] + ": '" + cells[i] + "' is not a valid " +
                         kindName(valueKindOf(col.kind)));
      }
    }
    // Pushed before inserer so that this row's index in linesOf equals its rank in the load.
    linesOf.push_back(lineNo);
    cursor.inserer();
    ++loaded;
  }
  // Refusals are reported through the callback, and only after terminerChargement are they
  // checked. A refusal throws before tx.commit.
  cursor.terminerChargement();
  if (refused) {
    throw UsageError(source + ":" + std::to_string(*refused) +
                     ": row refused by the database (duplicate key or missing value)");
  }
  tx.commit();
  return loaded;
}

size_t dumpTsv(Session& session, const std::string& table,
               const std::vector<std::pair<std::string, std::string>>& where, std::ostream& out) {
  TableStore& store = persistentStore(session, table);
  Table cursor(nullptr, "VOVOVA", table, "EXPORT");
  // Each (column, value) pair adds one '=' criterion, comparing against the value as text.
  cursor.effacerCriteres();
  for (const auto& [col, value] : where) {
    if (!store.schema().index(col))
      throw UsageError("table " + table + " has no column '" + col + "'");
    cursor.ajouterCritere(col, '=', Valeur::chaine(value));
  }
  const auto& columns = store.schema().columns();
  std::vector<std::string> cells;
  // The header lists every schema column in schema order, whatever the criteria.
  for (const auto& column : columns) cells.push_back(column.name);
  out << enregistrementTsv(cells) << "\n";
  size_t n = 0;
  cursor.ouvrir();
  // One row per lire(1) returning 0. The count returned excludes the header line.
  while (cursor.lire(1) == 0) {
    cells.clear();
    for (const auto& column : columns) cells.push_back(cursor.valeur(column.name).toChaine());
    out << enregistrementTsv(cells) << "\n";
    ++n;
  }
  return n;
}

}  // namespace quarvo::app
