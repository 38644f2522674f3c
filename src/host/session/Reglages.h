// The settings a batch reads again and again, read once per batch.
//
// A batch of thousands of pieces asks the same settings for every piece and line: the company,
// the accounting parameters, the purchase account of each article, the service of each budget
// line. On the server store each question is a round trip. The settings tables are written by
// the settings screens and never by a batch (the suite's readers say which tables they are), so
// while a batch runs (a Lot, which Traitmnt holds for its whole run) the rows read from them are
// remembered by their criteria, and the same question is answered from memory. When the
// outermost batch ends they are forgotten: the next batch reads them again. Outside a batch
// every question goes to the database.
//
// Owned by the session, for its database; the rows it gives are the caller's to keep.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/table/Database.h"

namespace quarvo::host {

class Reglages {
 public:
  explicit Reglages(Database& db) : db_(db) {}
  Reglages(const Reglages&) = delete;
  Reglages& operator=(const Reglages&) = delete;

  // The rows of settings table `table` matching `criteres`, in the table's key order. Throws
  // UException for an unknown table or column.
  std::shared_ptr<const std::vector<Row>> lignes(const std::string& table,
                                                 const std::vector<Criterion>& criteres);
  // The first of them, or null when none matches; valid until the next question.
  const Row* premiere(const std::string& table, const std::vector<Criterion>& criteres);
  // Column `colonne` of `row`, a row of `table` given here. Throws UException for an unknown
  // column.
  const Valeur& valeur(const std::string& table, const Row& row, std::string_view colonne);

  // A batch running: from the first Lot made to the end of the last one, reads are remembered.
  class Lot {
   public:
    explicit Lot(Reglages& reglages) : reglages_(reglages) { ++reglages_.lots_; }
    ~Lot() {
      if (--reglages_.lots_ == 0) reglages_.lues_.clear();
    }
    Lot(const Lot&) = delete;
    Lot& operator=(const Lot&) = delete;

   private:
    Reglages& reglages_;
  };

 private:
  Database& db_;
  int lots_ = 0;
  std::map<std::string, std::shared_ptr<const std::vector<Row>>> lues_;  // by table and criteria
  std::shared_ptr<const std::vector<Row>> derniere_;  // what premiere() gave outside a batch
};

}  // namespace quarvo::host
