/*
 * Holds a memory table's rows as shared pointers in an id-ordered map, with a multimap on the
 * first key column's text, and keeps a running byte estimate of them. Once that estimate passes
 * the bound, compter calls deborder, which hands every row to a Debord; from then on most
 * operations go to it, until clear empties the table and brings it back to memory. Selections
 * filter rows with rowMatches and order them by key with Valeur::compare. In the work file SQLite
 * does the ordering unless a key column is heterogeneous. lues_ keeps the rows the last selection
 * read, so fetch and partagee can serve them without reading again. A row still shared with a
 * cursor is copied by modifiable before it is changed.
 */
#include "host/table/MemoryStore.h"

#include <algorithm>
#include <cstdlib>

#include "host/table/Debord.h"

namespace quarvo::host {

namespace {

// One megabyte, used to turn the environment value into bytes.
constexpr size_t kMo = 1024 * 1024;
// Rows of a selection of the work file kept for the cursors that walk it.
constexpr size_t kLuesMax = 4096;

// The variable must be whole decimal digits; an empty value or one with trailing characters gives
// 4 MB. For example "16" gives 16 × 1048576 = 16777216 bytes. "0" makes the first row of any table
// not starting with "I_" move the table out.
size_t borneParDefaut() {
  if (const char* mo = std::getenv("QUARVO_WORK_TABLE_MB")) {
    char* fin = nullptr;
    unsigned long long n = std::strtoull(mo, &fin, 10);
    if (fin != mo && *fin == '\0') return static_cast<size_t>(n) * kMo;
  }
  return 4 * kMo;
}

// What a row takes in memory: its cells, the texts they hold outside themselves, the map's node
// and the shared pointer's block.
size_t octetsDe(const Row& row) {
  // The 96 bytes cover the map node and the control block. Texts of capacity up to 15 are taken to
  // sit inside the cell, so only longer ones add their capacity plus the terminator.
  size_t n = 96 + row.values.capacity() * sizeof(Valeur) + row.nulles.capacity() / 8;
  for (const auto& v : row.values) {
    if (v.kind() == Kind::Chaine && v.asChaine().capacity() > 15) n += v.asChaine().capacity() + 1;
  }
  return n;
}

}  // namespace

MemoryStore::MemoryStore(std::string name) : name_(std::move(name)), borne_(borneParDefaut()) {}

MemoryStore::MemoryStore(std::string name, const TableSchema& layout)
    : name_(std::move(name)), schema_(layout), borne_(borneParDefaut()) {}

MemoryStore::~MemoryStore() = default;

void MemoryStore::clear() {
  rows_.clear();
  index_.clear();
  debord_.reset();
  lues_.clear();
  lignesDebordees_ = 0;
  octets_ = 0;
}

void MemoryStore::compter(const Row& row) {
  octets_ += octetsDe(row);
  // An interface record is one row: it never leaves memory.
  if (octets_ > borne_ && !debord_ && name_.rfind("I_", 0) != 0) deborder();
}

void MemoryStore::deborder() {
  auto debord = std::make_unique<Debord>(schema_);
  // debord_ is set only after every row is inserted, so if inserting throws, the table stays in
  // memory whole.
  for (const auto& [id, row] : rows_) debord->inserer(id, *row);
  lignesDebordees_ = rows_.size();
  debord_ = std::move(debord);
  // Cursors that still read a row keep it: it was shared with them.
  rows_.clear();
  index_.clear();
}

std::vector<RowId> MemoryStore::selectDebordee(const std::vector<Criterion>& criteria) {
  lues_.clear();
  const Criterion* indexe = nullptr;
  if (!schema_.key().empty()) {
    const std::string& first = schema_.columns()[schema_.key().front()].name;
    for (const auto& c : criteria) {
      // When several criteria fit, the last one wins.
      if (c.column == first && (c.op == '=' || c.op == '/')) indexe = &c;
    }
  }
  bool ordonnee = true;
  // With no key, ordonnee stays true and SQLite's order (by id) is kept.
  for (size_t k : schema_.key()) ordonnee = ordonnee && !debord_->heterogene(k);
  // Rows are read back only when there are criteria to check or key values to sort in memory.
  bool lignes = !criteria.empty() || !ordonnee;
  std::vector<RowId> ids;
  // Key values of the rows, when the work file cannot order them as the table does.
  std::vector<std::pair<RowId, std::vector<Valeur>>> cles;
  debord_->parcourir(ordonnee ? indexe : nullptr, lignes, [&](RowId id, const Row* row) {
    // row is null only when lignes is false, that is, when there are no criteria, so every row
    // passes.
    if (row != nullptr && !rowMatches(*row, criteria)) return true;
    if (!ordonnee) {
      std::vector<Valeur> cle;
      for (size_t k : schema_.key()) cle.push_back(cell(*row, k));
      cles.emplace_back(id, std::move(cle));
    } else {
      ids.push_back(id);
    }
    // Only the first kLuesMax matching rows are kept, as copies.
    if (row != nullptr && lues_.size() < kLuesMax) lues_.emplace(id, std::make_shared<Row>(*row));
    return true;
  });
  if (!ordonnee) {
    // Sorting by key, then id, matches the order Debord gives when SQLite can order.
    std::stable_sort(cles.begin(), cles.end(), [](const auto& a, const auto& b) {
      for (size_t k = 0; k < a.second.size(); ++k) {
        int c = Valeur::compare(a.second[k], b.second[k]);
        if (c != 0) return c < 0;
      }
      return a.first < b.first;
    });
    for (const auto& [id, cle] : cles) ids.push_back(id);
  }
  return ids;
}

ColKind colKindOfValue(Kind k) {
  switch (k) {
    case Kind::Entier:
      return ColKind::Integer;
    case Kind::Double:
    case Kind::Simple:
      return ColKind::Real;
    case Kind::Monnaie:
      return ColKind::Decimal;
    case Kind::Date:
      return ColKind::Date;
    default:
      return ColKind::Text;
  }
}

// '/' is a prefix test on text: "ABC12" matches "AB". '+' means at least and '-' at most; any
// other operator means equality by Valeur::compare.
bool matches(const Valeur& value, const Criterion& c) {
  switch (c.op) {
    case '/': {
      std::string text = value.toChaine();
      std::string prefix = c.value.toChaine();
      return text.compare(0, prefix.size(), prefix) == 0;
    }
    case '+':
      return Valeur::compare(value, c.value) >= 0;
    case '-':
      return Valeur::compare(value, c.value) <= 0;
    default:
      return Valeur::compare(value, c.value) == 0;
  }
}

Valeur MemoryStore::cell(const Row& row, size_t i) const {
  if (i < row.values.size()) return row.values[i];
  // A row written before a column was added reads that column's default.
  return defaultOf(schema_.columns()[i].kind);
}

bool MemoryStore::rowMatches(const Row& row, const std::vector<Criterion>& criteria) const {
  for (const auto& c : criteria) {
    auto i = schema_.index(c.column);
    // A criterion on a column the schema lacks is tested against an empty Valeur.
    Valeur v = i ? cell(row, *i) : Valeur();
    if (!matches(v, c)) return false;
  }
  return true;
}

std::string MemoryStore::indexText(const Row& row) const {
  // Callers check first that the key is not empty.
  return cell(row, schema_.key().front()).toChaine();
}

void MemoryStore::indexAdd(RowId id, const Row& row) {
  if (!schema_.key().empty()) index_.emplace(indexText(row), id);
}

void MemoryStore::indexRemove(RowId id, const Row& row) {
  if (schema_.key().empty()) return;
  // The row must be the one that was indexed, so update calls this before changing it.
  auto [from, to] = index_.equal_range(indexText(row));
  for (auto it = from; it != to; ++it) {
    if (it->second == id) {
      index_.erase(it);
      return;
    }
  }
}

std::vector<RowId> MemoryStore::select(const std::vector<Criterion>& criteria) {
  if (debord_) return selectDebordee(criteria);
  std::vector<RowId> ids;
  const Criterion* indexed = nullptr;
  if (!schema_.key().empty()) {
    const std::string& first = schema_.columns()[schema_.key().front()].name;
    for (const auto& c : criteria) {
      if (c.column == first && (c.op == '=' || c.op == '/')) indexed = &c;
    }
  }
  if (indexed != nullptr) {
    std::string text = indexed->value.toChaine();
    // For '/', the walk starts at the prefix and stops at the first text that lacks it. With "AB",
    // it reads "AB", "AB9", "ABC" and stops at "AC". The index goes by text only; rowMatches
    // checks the real values.
    auto from = index_.lower_bound(text);
    auto to = indexed->op == '=' ? index_.upper_bound(text) : index_.end();
    for (auto it = from; it != to; ++it) {
      if (indexed->op == '/' && it->first.compare(0, text.size(), text) != 0) break;
      if (rowMatches(*rows_.at(it->second), criteria)) ids.push_back(it->second);
    }
    // The index yields ids grouped by text. Sorting them back into id order lets the stable sort
    // leave ties in insertion order.
    std::sort(ids.begin(), ids.end());
  } else {
    for (const auto& [id, row] : rows_) {
      if (rowMatches(*row, criteria)) ids.push_back(id);
    }
  }
  const auto& key = schema_.key();
  if (!key.empty()) {
    std::stable_sort(ids.begin(), ids.end(), [&](RowId a, RowId b) {
      const Row& ra = *rows_.at(a);
      const Row& rb = *rows_.at(b);
      for (size_t k : key) {
        int c = Valeur::compare(cell(ra, k), cell(rb, k));
        if (c != 0) return c < 0;
      }
      return false;
    });
  }
  return ids;
}

std::optional<std::vector<RowId>> MemoryStore::selectTriee(const std::vector<Criterion>& criteria,
                                                           const std::vector<std::string>& tri) {
  if (debord_) {
    std::vector<size_t> colonnes;
    for (const auto& c : tri) {
      // Names of unknown columns are dropped.
      if (auto i = schema_.index(c)) colonnes.push_back(*i);
    }
    lues_.clear();
    if (criteria.empty()) {
      // With criteria, or when ordonner gives nullopt, the rows are ordered here instead.
      if (auto ids = debord_->ordonner(colonnes)) return ids;
    }
    // Rows the work file cannot order as the table does (or a selection of them): ordered here,
    // on their values of `tri`.
    std::vector<std::pair<RowId, std::vector<Valeur>>> valeurs;
    // select refills lues_, so the fetches below mostly read from memory.
    for (RowId id : select(criteria)) {
      Row row;
      if (!fetch(id, row)) continue;
      std::vector<Valeur> v;
      for (size_t k : colonnes) v.push_back(cell(row, k));
      valeurs.emplace_back(id, std::move(v));
    }
    // The stable sort keeps select's key order among rows with equal values.
    std::stable_sort(valeurs.begin(), valeurs.end(), [](const auto& a, const auto& b) {
      for (size_t k = 0; k < a.second.size(); ++k) {
        int c = Valeur::compare(a.second[k], b.second[k]);
        if (c != 0) return c < 0;
      }
      return false;
    });
    std::vector<RowId> ids;
    for (const auto& [id, v] : valeurs) ids.push_back(id);
    return ids;
  }
  std::vector<RowId> ids = select(criteria);
  std::vector<std::optional<size_t>> colonnes;
  for (const auto& c : tri) colonnes.push_back(schema_.index(c));
  std::stable_sort(ids.begin(), ids.end(), [&](RowId a, RowId b) {
    const Row& ra = *rows_.at(a);
    const Row& rb = *rows_.at(b);
    for (const auto& k : colonnes) {
      // Unknown columns are skipped without a comparison.
      if (!k) continue;
      int c = Valeur::compare(cell(ra, *k), cell(rb, *k));
      if (c != 0) return c < 0;
    }
    return false;
  });
  return ids;
}

std::optional<std::vector<RowId>> MemoryStore::ordonnerNaturel(
    const std::vector<std::string>& tri) {
  // A table in memory returns nullopt; the caller sorts the rows it holds.
  if (!debord_) return std::nullopt;
  std::vector<size_t> colonnes;
  for (const auto& c : tri) {
    if (auto i = schema_.index(c)) colonnes.push_back(*i);
  }
  lues_.clear();
  return debord_->ordonner(colonnes, true);
}

bool MemoryStore::fetch(RowId id, Row& out) {
  if (debord_) {
    auto lue = lues_.find(id);
    // Rows not kept from the last selection are read from the work file.
    if (lue == lues_.end()) return debord_->lire(id, out);
    out = *lue->second;
    return true;
  }
  auto it = rows_.find(id);
  if (it == rows_.end()) return false;
  const Row& row = *it->second;
  out = row;
  // The copy is widened to the schema; the stored row stays as written.
  out.values.resize(schema_.columns().size());
  for (size_t i = row.values.size(); i < out.values.size(); ++i) {
    out.values[i] = defaultOf(schema_.columns()[i].kind);
  }
  return true;
}

std::shared_ptr<const Row> MemoryStore::partagee(RowId id) {
  if (debord_) {
    auto lue = lues_.find(id);
    // Out of memory, only rows kept by the last selection can be shared; any other gives nullptr.
    return lue == lues_.end() ? nullptr : lue->second;
  }
  auto it = rows_.find(id);
  if (it == rows_.end()) return nullptr;
  return it->second;
}

Row& MemoryStore::modifiable(std::shared_ptr<Row>& row) {
  // More than one owner means a cursor still reads the row, so it is replaced by a copy before
  // being written.
  if (row.use_count() > 1) row = std::make_shared<Row>(*row);
  return *row;
}

RowId MemoryStore::insert(const Row& row) {
  RowId id = next_++;
  if (debord_) {
    debord_->inserer(id, row);
    // Rows added to the work file are not counted in bytes.
    ++lignesDebordees_;
    return id;
  }
  rows_.emplace(id, std::make_shared<Row>(row));
  indexAdd(id, row);
  compter(row);
  return id;
}

RowId MemoryStore::adopt(Row&& row) {
  if (debord_) return insert(row);
  RowId id = next_++;
  auto stored = std::make_shared<Row>(std::move(row));
  rows_.emplace(id, stored);
  indexAdd(id, *stored);
  compter(*stored);
  // The caller gave its row away: it reads it through partagee(), even once the table moved
  // out with it.
  if (debord_) lues_.emplace(id, std::move(stored));
  return id;
}

void MemoryStore::update(RowId id, const Row& row, const std::vector<bool>& changees) {
  if (debord_) {
    // The kept copy is dropped so later reads see the new values.
    lues_.erase(id);
    debord_->remplacer(id, row, changees);
    return;
  }
  auto it = rows_.find(id);
  if (it == rows_.end()) return;
  indexRemove(id, *it->second);
  Row& stored = modifiable(it->second);
  // Only columns flagged in changees are written, and only when both rows have the same width;
  // otherwise the whole row is replaced.
  if (!changees.empty() && stored.values.size() == row.values.size()) {
    for (size_t i = 0; i < changees.size() && i < row.values.size(); ++i) {
      if (changees[i]) stored.values[i] = row.values[i];
    }
  } else {
    stored = row;
  }
  indexAdd(id, stored);
}

void MemoryStore::remove(RowId id) {
  if (debord_) {
    lues_.erase(id);
    if (debord_->supprimer(id)) --lignesDebordees_;
    return;
  }
  auto it = rows_.find(id);
  if (it == rows_.end()) return;
  indexRemove(id, *it->second);
  // The estimate may have changed since the row was counted, so the subtraction stops at zero.
  octets_ -= std::min(octets_, octetsDe(*it->second));
  rows_.erase(it);
}

int64_t MemoryStore::removeAll(const std::vector<Criterion>& criteria) {
  if (debord_) {
    if (criteria.empty()) {
      auto n = static_cast<int64_t>(lignesDebordees_);
      // Removing every row also brings the table back to memory.
      clear();
      return n;
    }
    // Ids are collected first; removal then goes row by row.
    std::vector<RowId> ids = select(criteria);
    for (RowId id : ids) remove(id);
    return static_cast<int64_t>(ids.size());
  }
  int64_t n = 0;
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (rowMatches(*it->second, criteria)) {
      indexRemove(it->first, *it->second);
      octets_ -= std::min(octets_, octetsDe(*it->second));
      it = rows_.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

int64_t MemoryStore::count(const std::vector<Criterion>& criteria) {
  if (debord_) {
    if (criteria.empty()) return static_cast<int64_t>(lignesDebordees_);
    return static_cast<int64_t>(select(criteria).size());
  }
  int64_t n = 0;
  for (const auto& [id, row] : rows_) n += rowMatches(*row, criteria) ? 1 : 0;
  return n;
}

void MemoryStore::setKey(const std::vector<std::string>& columns) {
  std::vector<size_t> key;
  // Key columns are added to the schema as text columns.
  for (const auto& c : columns) key.push_back(schema_.add({c, ColKind::Text}));
  schema_.setKey(std::move(key));
  // The work file's index follows the new key. The memory index is rebuilt from the rows still in
  // memory.
  if (debord_) debord_->indexer();
  index_.clear();
  for (const auto& [id, row] : rows_) indexAdd(id, *row);
}

// Interface records are written in place through this row; they carry no key, so no index
// needs to follow.
Row& MemoryStore::firstRow() {
  // An empty table gets an empty row, which is widened below to the schema's columns.
  if (rows_.empty()) insert(Row{});
  Row& row = modifiable(rows_.begin()->second);
  if (row.values.size() < schema_.columns().size()) {
    size_t from = row.values.size();
    row.values.resize(schema_.columns().size());
    for (size_t i = from; i < row.values.size(); ++i) {
      row.values[i] = defaultOf(schema_.columns()[i].kind);
    }
  }
  return row;
}

}  // namespace quarvo::host
