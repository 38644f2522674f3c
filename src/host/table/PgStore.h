// A persistent table of a PostgreSQL database: the TableStore behind every cursor on it.
//
// Internal to the PostgreSQL store (src/host/table): callers reach it only as a TableStore
// through PgDatabase::store. It writes the table's SQL (identifiers from the schema, every value
// bound as text in the form its column's type reads) and finds rows by the table's own row key
// ("_cle", see PgSchema.h). The database owns its stores and the connection they borrow.
//
// Each statement is a round trip to the server, so reads bring their rows along: a selection
// reads the rows with their ids (up to kGardees of them), and a lock reads the row it locks; the
// store keeps those rows for the fetch that follows, which then needs no statement of its own.
// A kept row is given once, and dropped sooner when it may no longer be the row as it stands:
// at the table's next selection, when this connection writes it, locks it again or rolls back
// (PgDatabase::rollback), and when the schema changes. So a row fetched after its lock is always
// the row as the last commit left it, and an unlocked fetch gives the row as it stood when its
// selection was read, as a fetch made then would have.
#pragma once

#include <string>
#include <unordered_map>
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
  // The rows a selection keeps at most; past them, each row is fetched on its own. Enough for
  // the selections a piece makes (a project's budget lines, a piece's lines), few enough to
  // keep the memory of a long traversal small.
  static constexpr int kGardees = 2000;

  // `ecrites` counts the rows this connection writes (see Database::marque).
  PgStore(PgConnexion& conn, std::string name, TableSchema schema, int64_t& ecrites);

  bool exists() const { return !schema_.columns().empty(); }
  const std::string& name() const override { return name_; }
  TableSchema& schema() override { return schema_; }
  bool extensible() const override { return false; }
  // The schema as the catalogue now says (after a script).
  void redecrire(TableSchema schema);
  // Drops every kept row (the transaction that read them rolled back).
  void oublier();

  std::vector<RowId> select(const std::vector<Criterion>& criteria) override;
  std::optional<std::vector<RowId>> selectTriee(const std::vector<Criterion>& criteria,
                                                const std::vector<std::string>& tri) override;
  bool fetch(RowId id, Row& out) override;
  // Locks the row and reads it in the same statement, kept for the fetch that follows.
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
  // Rows a statement brought (the row key, then every column of the schema), kept until given.
  struct Gardees {
    PgResultat resultat;
    std::unordered_map<RowId, int> lignes;  // not given yet: their row in `resultat`
    void vider();
    // Keeps the first `n` rows of `r`.
    void garder(PgResultat r, int n);
    // Gives row `id` once into `out` (read by `store`); false when it is not kept.
    bool donner(const PgStore& store, RowId id, Row& out);
  };

  std::vector<RowId> lireSelection(const std::vector<Criterion>& criteria,
                                   const std::string& ordre);
  // Reads row `ligne` of `r`, whose columns from `premiere` on are the schema's, into `out`.
  void lireLigne(const PgResultat& r, int ligne, int premiere, Row& out) const;
  // A kept row stops being kept (this connection writes it).
  void lacher(RowId id);
  std::string where(const std::vector<Criterion>& criteria, Parametres& params) const;
  std::optional<std::string> parametre(const Row& row, size_t i) const;
  std::string cle() const;

  PgConnexion& conn_;
  std::string name_;
  TableSchema schema_;
  int64_t& ecrites_;
  std::string ordre_;     // the key order, then the row key
  std::string colonnes_;  // every column of the schema, as a SELECT lists them
  Gardees selection_;     // of the last selection
  Gardees verrouillee_;   // the row last locked
};

}  // namespace quarvo::host
