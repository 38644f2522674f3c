#include "host/session/Reglages.h"

#include "host/UException.h"

namespace quarvo::host {

namespace {

// The key of a question: its table, then each criterion's column, comparison, value kind and
// value, with separators no name holds.
std::string cle(const std::string& table, const std::vector<Criterion>& criteres) {
  std::string out = table;
  for (const auto& c : criteres) {
    out += '\x1e';
    out += c.column;
    out += '\x1f';
    out += c.op;
    out += static_cast<char>('0' + static_cast<int>(c.value.kind()));
    out += c.value.toChaine();
  }
  return out;
}

}  // namespace

std::shared_ptr<const std::vector<Row>> Reglages::lignes(const std::string& table,
                                                         const std::vector<Criterion>& criteres) {
  std::string question = lots_ > 0 ? cle(table, criteres) : std::string();
  if (lots_ > 0) {
    if (auto it = lues_.find(question); it != lues_.end()) return it->second;
  }
  TableStore* store = db_.store(table);
  if (store == nullptr) throw UException("unknown table " + table);
  auto lues = std::make_shared<std::vector<Row>>();
  Row row;
  // A row removed between the selection and its read is passed over, as a cursor does.
  for (RowId id : store->select(criteres)) {
    if (store->fetch(id, row)) lues->push_back(std::move(row));
  }
  if (lots_ > 0) lues_.emplace(std::move(question), lues);
  return lues;
}

const Row* Reglages::premiere(const std::string& table, const std::vector<Criterion>& criteres) {
  std::shared_ptr<const std::vector<Row>> lues = lignes(table, criteres);
  if (lots_ == 0) derniere_ = lues;  // kept until the next question
  return lues->empty() ? nullptr : &lues->front();
}

const Valeur& Reglages::valeur(const std::string& table, const Row& row, std::string_view colonne) {
  TableStore* store = db_.store(table);
  auto i = store != nullptr ? store->schema().index(colonne) : std::nullopt;
  if (!i) throw UException("table " + table + " has no column " + std::string(colonne));
  return *i < row.values.size() ? row.values[*i] : defautDe(store->schema().columns()[*i].kind);
}

}  // namespace quarvo::host
