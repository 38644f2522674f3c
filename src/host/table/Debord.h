// Where a memory table's rows go once the table grows past what it may hold in memory: a private
// SQLite file of its own (deleted when closed, never the user's database), one SQL column per
// column of the table, an index on the table's key.
//
// A report of a year's projects or an imputation of a year's orders builds work tables of
// hundreds of thousands of rows; kept in memory they make the program's size grow with the
// company's year. The memory table (MemoryStore) moves its rows here past its bound and goes on
// keeping its contract: this class only stores, orders and finds rows. Selections are ordered by
// SQLite on the columns as stored, which is the order Valeur::compare gives for a column whose
// cells are all of its kind (texts by bytes, numbers and amounts by value, dates by date); a
// column holding a cell of another kind is flagged, and the memory table then orders in memory.
// Criteria are checked by the memory table on the rows read back, so they keep their exact
// meaning.
//
// Owned by its MemoryStore; it borrows that table's schema, which may gain columns at any time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/table/Store.h"

namespace quarvo::host {

class Debord {
 public:
  explicit Debord(const TableSchema& schema);
  ~Debord();
  Debord(const Debord&) = delete;
  Debord& operator=(const Debord&) = delete;

  void inserer(RowId id, const Row& row);
  // The whole row, as wide as the schema; false when there is no such row.
  bool lire(RowId id, Row& out);
  // Writes the columns flagged in `changees` (every column when it is empty).
  void remplacer(RowId id, const Row& row, const std::vector<bool>& changees);
  // False when there was no such row.
  bool supprimer(RowId id);
  int64_t taille();

  // Rows in key order (then by id). With `premiere` (a criterion on the first key column, '='
  // or '/'), only the rows whose first key column's text equals or starts with its value.
  // `f` gets each row's id and, when `lignes` is true, the row; it returns false to stop.
  void parcourir(const Criterion* premiere, bool lignes,
                 const std::function<bool(RowId, const Row*)>& f);
  // Ids in the order of the columns `tri` (then in key order), when SQLite orders them as
  // Valeur::compare would, or with `naturel` as the sorted walks do (texts in their natural
  // order, see OrdreNaturel.h); nullopt otherwise.
  std::optional<std::vector<RowId>> ordonner(const std::vector<size_t>& tri, bool naturel = false);
  // Whether column i holds a cell of another kind than its own.
  bool heterogene(size_t i) const { return i < heterogenes_.size() && heterogenes_[i]; }
  // The key changed: the index follows it.
  void indexer();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<bool> heterogenes_;
};

}  // namespace quarvo::host
