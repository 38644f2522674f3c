// A memory table of the session ("M_...", "MEM:...", interface records "I_...").
//
// Same contract as a persistent table: selections in key order (the declared key columns, else
// insertion order), fetch, insert, update, delete. Its rows are shared with the cursors that
// read them (see TableStore::partagee) and copied only when changed while shared. Columns are added
// on first write, typed by the value written, unless the table was created with the layout of a
// persistent table. The session owns memory tables and shares them by name between its automata.
//
// A table that grows past its bound (4 MB of rows by default; the environment variable
// QUARVO_WORK_TABLE_MB sets it in megabytes) moves its rows to a work file of its own (see
// Debord.h) and keeps the same contract from there, so that a report or an imputation of a
// year's data runs in the memory of a month's. Emptied, it comes back to memory.
#pragma once

#include <map>
#include <memory>
#include <unordered_map>

#include "host/table/Store.h"

namespace quarvo::host {

class Debord;

ColKind colKindOfValue(Kind k);
// Does `value` satisfy `c`? Shared by memory tables and tests.
bool matches(const Valeur& value, const Criterion& c);

class MemoryStore : public TableStore {
 public:
  explicit MemoryStore(std::string name);
  MemoryStore(std::string name, const TableSchema& layout);
  ~MemoryStore() override;
  MemoryStore(const MemoryStore&) = delete;
  MemoryStore& operator=(const MemoryStore&) = delete;

  const std::string& name() const override { return name_; }
  TableSchema& schema() override { return schema_; }
  bool extensible() const override { return true; }
  std::vector<RowId> select(const std::vector<Criterion>& criteria) override;
  // Ordered as Valeur::compare orders the columns of `tri` (a column never written reads empty),
  // then in key order.
  std::optional<std::vector<RowId>> selectTriee(const std::vector<Criterion>& criteria,
                                                const std::vector<std::string>& tri) override;
  bool fetch(RowId id, Row& out) override;
  std::shared_ptr<const Row> partagee(RowId id) override;
  RowId insert(const Row& row) override;
  RowId adopt(Row&& row) override;
  void update(RowId id, const Row& row, const std::vector<bool>& changees) override;
  void remove(RowId id) override;
  int64_t removeAll(const std::vector<Criterion>& criteria) override;
  int64_t count(const std::vector<Criterion>& criteria) override;

  // Key columns by name; selections come sorted on them.
  void setKey(const std::vector<std::string>& columns);
  // The first row, created empty when the table has none (interface records are one row).
  Row& firstRow();
  // Makes `row` the table's only row: an interface record taking the row just read.
  void remplacerPar(const Row& row) {
    clear();
    insert(row);
  }
  void clear();
  size_t size() const { return debord_ ? lignesDebordees_ : rows_.size(); }
  // Whether the rows are in the work file.
  bool debordee() const { return debord_ != nullptr; }
  // Every row ordered on `tri` as the sorted walks order them (texts in their natural order,
  // see OrdreNaturel.h; then in key order), when the rows are in the work file and it can;
  // nullopt otherwise (the caller sorts the rows it holds).
  std::optional<std::vector<RowId>> ordonnerNaturel(const std::vector<std::string>& tri);

 private:
  bool rowMatches(const Row& row, const std::vector<Criterion>& criteria) const;
  Valeur cell(const Row& row, size_t i) const;

  std::string name_;
  TableSchema schema_;
  // Index of the first key column's text, when the table has a key: selections on that column
  // ('=' or '/') read only the rows they need instead of the whole table.
  void indexAdd(RowId id, const Row& row);
  void indexRemove(RowId id, const Row& row);
  std::string indexText(const Row& row) const;

  // A row to change: copied first when a cursor still reads it.
  Row& modifiable(std::shared_ptr<Row>& row);

  // Moves every row to the work file.
  void deborder();
  // Counts a row in, and moves the table out once past its bound.
  void compter(const Row& row);
  // Selections of a table in the work file.
  std::vector<RowId> selectDebordee(const std::vector<Criterion>& criteria);

  std::map<RowId, std::shared_ptr<Row>> rows_;
  std::multimap<std::string, RowId> index_;
  RowId next_ = 1;

  size_t borne_;       // bytes of rows held in memory at most
  size_t octets_ = 0;  // an estimate of what the rows take
  std::unique_ptr<Debord> debord_;
  size_t lignesDebordees_ = 0;
  // The rows the last selection of the work file read (the first few thousand), given to the
  // cursors that walk it without reading them again.
  std::unordered_map<RowId, std::shared_ptr<Row>> lues_;
};

}  // namespace quarvo::host
