// A persistent table of a PostgreSQL database: the TableStore behind every cursor on it.
//
// Internal to the PostgreSQL store (src/host/table): callers reach it only as a TableStore
// through PgDatabase::store. It writes the table's SQL (identifiers from the schema, every value
// bound as text in the form its column's type reads) and finds rows by the table's own row key
// ("_cle", see PgSchema.h). Every read goes to the database. The database owns its stores and
// the connection they borrow.
#pragma once

#include <string>
#include <vector>

#include "host/table/PgConnexion.h"
#include "host/table/Store.h"

namespace quarvo::host {

// The SQL of criterion `c` on column `col` (written `prefixe` + its name), its values added to
// `params` ($n numbered from the size `params` has).
std::string sqlCriterePg(const ColumnInfo& col, const std::string& prefixe, const Criterion& c,
                         Parametres& params);
// A value of a column's kind as PostgreSQL reads it; nullopt for no date.
std::optional<std::string> textePg(ColKind k, const Valeur& v);
// Reads a result value in kind `k` into `out`; false when the text does not read.
bool lirePg(const PgResultat& r, int ligne, int colonne, ColKind k, Valeur& out);
std::string identPg(const std::string& nom);

class PgStore : public TableStore {
 public:
  // `ecrites` counts the rows this connection writes (see Database::marque).
  PgStore(PgConnexion& conn, std::string name, TableSchema schema, int64_t& ecrites);

  bool exists() const { return !schema_.columns().empty(); }
  const std::string& name() const override { return name_; }
  TableSchema& schema() override { return schema_; }
  bool extensible() const override { return false; }
  // The schema as the catalogue now says (after a script).
  void redecrire(TableSchema schema);

  std::vector<RowId> select(const std::vector<Criterion>& criteria) override;
  std::optional<std::vector<RowId>> selectTriee(const std::vector<Criterion>& criteria,
                                                const std::vector<std::string>& tri) override;
  bool fetch(RowId id, Row& out) override;
  void verrouiller(RowId id) override;
  RowId insert(const Row& row) override;
  // Rows sent by COPY, in batches, each batch in a savepoint: a batch the table refuses is
  // written again row by row, so that only the refused rows are left out.
  std::unique_ptr<Chargement> charger(Chargement::Refus refus) override;
  void update(RowId id, const Row& row, const std::vector<bool>& changees) override;
  void remove(RowId id) override;
  int64_t removeAll(const std::vector<Criterion>& criteria) override;
  int64_t count(const std::vector<Criterion>& criteria) override;

 private:
  friend class PgChargement;
  std::vector<RowId> lireSelection(const std::vector<Criterion>& criteria,
                                   const std::string& ordre);
  std::string where(const std::vector<Criterion>& criteria, Parametres& params) const;
  std::optional<std::string> parametre(const Row& row, size_t i) const;
  std::string cle() const;

  PgConnexion& conn_;
  std::string name_;
  TableSchema schema_;
  int64_t& ecrites_;
  std::string ordre_;  // the key order, then the row key
};

}  // namespace quarvo::host
