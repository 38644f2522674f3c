// The storage contract behind every cursor: a named table of rows with typed columns.
//
// A store answers selections (rows matching criteria, in the table's key order), fetches rows by
// their row id, and inserts, updates and deletes rows. Persistent tables live in a SQL database
// (see Database); memory tables ("M_...", "MEM:...", interface records "I_...") live in the
// session. Stores are owned by their database or session; cursors only borrow them.
//
// What every store promises (tests/host/store_promises_test.cpp checks each store):
// - texts order, and "starts with" ('/') selects, by the bytes of their UTF-8 form: upper case
//   before lower case, accented letters after ASCII, never a language's collation;
// - amounts compare (criteria '+' and '-') and sort exactly, as counts of millionths, never
//   through binary floating point;
// - every value is bound: nothing a caller gives becomes part of a query's text;
// - a row id is the store's own key for a row, handed out on insert and stable while the row
//   lives; callers keep it, never compute it.
// A persistent store also promises (Database): a read of one moment (Lecture) sees no commit
// made after it began; a row locked for a change (Table::verrouiller('E')), and any row written,
// stays locked until its transaction ends; a transaction that ends without its commit leaves
// nothing of what it wrote.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/value/Valeur.h"

namespace quarvo::host {

// How a column stores its values. The kind decides conversions and the stored text form.
enum class ColKind { Text, Integer, Real, Decimal, Date, Time, DecimalList, DateList };

Kind valueKindOf(ColKind k);
// Parses a declared SQL column type ("DECIMAL_TEXT", "INTEGER", ...) into its kind.
ColKind colKindFromDeclared(const std::string& declared);

struct ColumnInfo {
  std::string name;
  ColKind kind = ColKind::Text;
};

// The columns of one table, with a by-name index. Memory tables may grow it.
class TableSchema {
 public:
  const std::vector<ColumnInfo>& columns() const { return columns_; }
  // Every read and write of a column by name goes through here: an open-addressing table of
  // column positions, looked up without building a string.
  std::optional<size_t> index(std::string_view column) const;
  size_t add(ColumnInfo info);
  const std::vector<size_t>& key() const { return key_; }
  void setKey(std::vector<size_t> key) { key_ = std::move(key); }

 private:
  void placer(size_t position);

  std::vector<ColumnInfo> columns_;
  std::vector<uint32_t> slots_;  // column position + 1; 0 is an empty slot; size a power of 2
  std::vector<size_t> key_;
};

// One row: values aligned with the schema's columns (missing trailing values read as defaults).
// `nulles` flags the columns the store holds no value for (read as their kind's default): a
// write of that default is still a change of what is stored.
struct Row {
  std::vector<Valeur> values;
  std::vector<bool> nulles;

  bool nulle(size_t i) const { return i < nulles.size() && nulles[i]; }
  // Column i now holds a value of its own.
  void remplie(size_t i) {
    if (i < nulles.size()) nulles[i] = false;
  }
};

// A selection criterion: '=' equal, '+' from (>=), '-' up to (<=), '/' starts with.
struct Criterion {
  std::string column;
  char op = '=';
  Valeur value;
};

using RowId = int64_t;

// Rows written in bulk into one table (a file loaded, a staging table filled), inside the
// caller's transaction. The store may hold a batch of rows before it writes them. A row the
// table refuses (a duplicate key, a rule of the table) is handed to the refusal with its rank
// (from 0, in the order the rows were given); the others are written. Once terminer() returned,
// every row given has been written or refused. A load dropped before terminer() may have
// written part of its rows: the caller's transaction, rolled back, undoes them.
class Chargement {
 public:
  using Refus = std::function<void(size_t rang, const Row& row)>;
  virtual ~Chargement() = default;
  virtual void ajouter(Row&& row) = 0;
  virtual void terminer() = 0;
};

class TableStore {
 public:
  virtual ~TableStore() = default;
  virtual const std::string& name() const = 0;
  virtual TableSchema& schema() = 0;
  // Memory tables accept unknown columns on write; persistent tables refuse them.
  virtual bool extensible() const = 0;
  // Row ids of the matching rows in the table's key order.
  virtual std::vector<RowId> select(const std::vector<Criterion>& criteria) = 0;
  // The matching rows ordered on `tri` (then the key), when the store can order on those
  // columns exactly as Valeur::compare would; nullopt when the caller must sort them itself.
  virtual std::optional<std::vector<RowId>> selectTriee(const std::vector<Criterion>& criteria,
                                                        const std::vector<std::string>& tri) {
    (void)criteria;
    (void)tri;
    return std::nullopt;
  }
  virtual bool fetch(RowId id, Row& out) = 0;
  // Locks row `id` for a change until the caller's transaction ends: another writer that locks
  // or writes it waits until then, and what this one reads of it next is the row as the last
  // commit left it. A store whose write transactions hold the whole database needs nothing
  // more, nor does a memory table.
  virtual void verrouiller(RowId id) { (void)id; }
  // A row the store holds in memory (a memory table's, or a row a persistent table remembers
  // inside a transaction), to be read where it is instead of copied: it stays as it was when
  // asked, whatever is written or removed after (the store copies a row still shared before
  // changing it). It may hold fewer values than the schema has columns: the missing ones are
  // their kinds' defaults. Null when the store holds no such row (the caller fetches a copy).
  virtual std::shared_ptr<const Row> partagee(RowId id) {
    (void)id;
    return nullptr;
  }
  virtual RowId insert(const Row& row) = 0;
  // Inserts `row`, whose values a store that holds its rows in memory takes instead of copying
  // them (`row` is then left empty and `partagee` gives the row); others copy them.
  virtual RowId adopt(Row&& row) { return insert(row); }
  // A bulk load into the table; by default each row is inserted as it comes. REQUIRES: a
  // transaction is open on a persistent table's database, and stays open until terminer().
  virtual std::unique_ptr<Chargement> charger(Chargement::Refus refus);
  // Writes the columns flagged in `changees` (those the caller changed since it read the row);
  // an empty mask writes every column.
  virtual void update(RowId id, const Row& row, const std::vector<bool>& changees) = 0;
  virtual void remove(RowId id) = 0;
  virtual int64_t removeAll(const std::vector<Criterion>& criteria) = 0;
  virtual int64_t count(const std::vector<Criterion>& criteria) = 0;
};

// A value made to fit a column: converted to the column's kind, or nullopt when it does not.
std::optional<Valeur> fitColumn(const ColumnInfo& col, const Valeur& v);
// The default value of a column kind (empty text, 0, empty date, 0.00).
Valeur defaultOf(ColKind k);
// The same, one value per kind for the life of the program.
const Valeur& defautDe(ColKind k);

}  // namespace quarvo::host
