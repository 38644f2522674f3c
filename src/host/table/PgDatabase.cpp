/*
 * Implements the database over one PostgreSQL connection. The constructor sets up the session and
 * listens for write notices. Stores are made per table on first use from a catalogue description,
 * kept in stores_, and share the connection and the ecrites_ counter. Transactions map depth_ onto
 * BEGIN and numbered savepoints, and reads of one moment nest on the lectures_ stack. A join
 * becomes a single SELECT walked by PgCurseurJoint, named locks are counted locally over server
 * advisory locks, and interroger runs a read-only query and turns the answer into text.
 */
#include "host/table/PgDatabase.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "host/UException.h"
#include "host/table/PgConnexion.h"
#include "host/table/PgSchema.h"
#include "host/table/PgStore.h"

namespace quarvo::host {

namespace {

// A join read whole by one statement; rows handed out one after the other.
class PgCurseurJoint : public CurseurJoint {
 public:
  // For one joined table: its name, the kinds of all its columns, and the indexes of the columns
  // the statement selects, in the order they appear in the SELECT list.
  struct Partie {
    std::string table;
    std::vector<ColKind> colonnes;
    std::vector<size_t> lues;
  };
  // Every table starts absent with id 0 and an empty row, so the first row read fills each table's
  // Row in full.
  PgCurseurJoint(PgResultat r, std::vector<Partie> parties)
      : r_(std::move(r)),
        parties_(std::move(parties)),
        presentes_(parties_.size(), false),
        ids_(parties_.size(), 0),
        lignes_(parties_.size()) {}

  // Each table occupies one id column followed by one column per entry of `lues`; `c` walks across
  // them. For t0 reading columns {0,2} and t1 reading {1}, the layout is id0, c0, c2, id1, c1. A
  // table whose id repeats from the previous row, with a whole Row, is not read again; the ORDER
  // BY of joindre groups such rows together.
  bool suivant() override {
    // courante_ starts at -1, so the first call reads row 0; at the end every table reports
    // absent.
    if (++courante_ >= r_.lignes()) {
      presentes_.assign(presentes_.size(), false);
      return false;
    }
    int c = 0;
    for (size_t t = 0; t < parties_.size(); ++t) {
      const Partie& partie = parties_[t];
      // A NULL id means a LEFT JOIN found no row of this table for this result row.
      bool presente = !r_.nulle(courante_, c);
      RowId id =
          presente ? std::strtoll(std::string(r_.texte(courante_, c)).c_str(), nullptr, 10) : 0;
      Row& ligne = lignes_[t];
      // A Row not sized to the table's columns must be rebuilt with defaults before its selected
      // values are written by index.
      const bool entiere = ligne.values.size() == partie.colonnes.size();
      // Computed before presentes_ and ids_ are overwritten just below, since it compares against
      // the previous row's values.
      const bool dejaLue = presente && presentes_[t] && ids_[t] == id && entiere;
      presentes_[t] = presente;
      ids_[t] = id;
      ++c;
      if (!presente || dejaLue) {
        // Skipping the selected columns keeps `c` on the next table's id column.
        c += static_cast<int>(partie.lues.size());
        continue;
      }
      if (!entiere) {
        ligne.values.clear();
        // Columns outside `lues` keep these defaults.
        for (ColKind k : partie.colonnes) ligne.values.push_back(defaultOf(k));
      }
      for (size_t i : partie.lues) {
        if (!lirePg(r_, courante_, c, partie.colonnes[i], ligne.values[i])) {
          throw UException(partie.table + ": stored value '" + std::string(r_.texte(courante_, c)) +
                           "' does not read in its column's kind");
        }
        ++c;
      }
    }
    return true;
  }
  bool presente(size_t t) const override { return presentes_[t]; }
  RowId id(size_t t) const override { return ids_[t]; }
  Row& ligne(size_t t) override { return lignes_[t]; }

 private:
  PgResultat r_;
  std::vector<Partie> parties_;
  int courante_ = -1;
  std::vector<bool> presentes_;
  std::vector<RowId> ids_;
  std::vector<Row> lignes_;
};

// A real number in the text form every store gives: 15 significant digits at most, always with
// a decimal point ("3.0", "2.5", "1.0e+20").
std::string texteReel(std::string_view pg) {
  // Text that does not parse, or parses to an infinite or NaN value, is returned exactly as the
  // server gave it.
  char* fin = nullptr;
  const std::string texte(pg);
  double v = std::strtod(texte.c_str(), &fin);
  if (fin == texte.c_str() || !std::isfinite(v)) return texte;
  std::string out = fmt::format("{:.15g}", v);
  size_t e = out.find('e');
  // ".0" goes before any exponent: "3" becomes "3.0", and "1e+20" becomes "1.0e+20".
  if (out.find('.') == std::string::npos) out.insert(e == std::string::npos ? out.size() : e, ".0");
  return out;
}

// `?` outside quotes becomes $1, $2, ...
std::string numeroter(const std::string& sql) {
  std::string out;
  char guillemet = 0;
  int n = 0;
  // Inside single or double quotes, `?` is kept, and only the same quote character closes the
  // quote. "a = ? AND b = '?' AND c = ?" becomes "a = $1 AND b = '?' AND c = $2".
  for (char c : sql) {
    if (guillemet != 0) {
      if (c == guillemet) guillemet = 0;
    } else if (c == '\'' || c == '"') {
      guillemet = c;
    } else if (c == '?') {
      out += "$" + std::to_string(++n);
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

PgDatabase::PgDatabase(const std::string& adresse)
    : adresse_(adresse), conn_(std::make_unique<PgConnexion>(adresse)) {
  // The session gets ISO dates and the starting lock_timeout, which matches attente_'s default of
  // 30000 ms. The LISTEN makes this connection receive the write notices that marque counts.
  conn_->script(
      "SET client_encoding = 'UTF8'; SET DateStyle = 'ISO, YMD'; SET extra_float_digits = 1; "
      "SET lock_timeout = '30s'; LISTEN " +
      std::string(kSignalPg));
}

PgDatabase::~PgDatabase() = default;

// to_regclass gives NULL for a missing table, so both queries return no rows and the schema stays
// empty. The hidden row key column is left out of the columns; a primary key column not in the
// schema, such as that one, is left out of the key.
TableSchema PgDatabase::decrire(const std::string& table) {
  TableSchema schema;
  PgResultat cols = conn_->executer(
      "SELECT a.attname, t.typname FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
      "WHERE a.attrelid = to_regclass(quote_ident($1)) AND a.attnum > 0 AND NOT a.attisdropped "
      "AND a.attname <> $2 ORDER BY a.attnum",
      {table, std::string(kClePg)}, "description of " + table);
  for (int i = 0; i < cols.lignes(); ++i) {
    schema.add({std::string(cols.texte(i, 0)), kindPg(std::string(cols.texte(i, 1)))});
  }
  PgResultat cle = conn_->executer(
      "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND "
      "a.attnum = ANY(i.indkey) WHERE i.indrelid = to_regclass(quote_ident($1)) AND "
      "i.indisprimary ORDER BY array_position(i.indkey::int2[], a.attnum)",
      {table}, "key of " + table);
  std::vector<size_t> key;
  for (int i = 0; i < cle.lignes(); ++i) {
    if (auto k = schema.index(cle.texte(i, 0))) key.push_back(*k);
  }
  schema.setKey(std::move(key));
  return schema;
}

// A missing table (no visible columns) yields nullptr and is not cached. A cached store whose
// exists() is false also yields nullptr.
TableStore* PgDatabase::store(const std::string& table) {
  auto it = stores_.find(table);
  if (it == stores_.end()) {
    TableSchema schema = decrire(table);
    if (schema.columns().empty()) return nullptr;
    it = stores_
             .emplace(table, std::make_unique<PgStore>(*conn_, table, std::move(schema), ecrites_))
             .first;
  }
  return it->second->exists() ? it->second.get() : nullptr;
}

void PgDatabase::redecrire() {
  // Each cached store gets its current description, which a script may have changed.
  for (auto& [nom, s] : stores_) s->redecrire(decrire(nom));
}

std::vector<std::string> PgDatabase::tableNames() {
  PgResultat r = conn_->executer(
      "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE c.relkind IN ('r', 'p') AND n.nspname = current_schema() "
      "ORDER BY c.relname COLLATE \"C\"",
      {}, "list of tables");
  std::vector<std::string> noms;
  for (int i = 0; i < r.lignes(); ++i) noms.emplace_back(r.texte(i, 0));
  return noms;
}

void PgDatabase::execScript(const std::string& sql) {
  std::string traduit = traduireScriptPg(sql);
  // The domains and signal function are prepended only when the translated script names one of
  // them.
  if (traduit.find(kSignalPg) != std::string::npos ||
      traduit.find("decimal_text") != std::string::npos ||
      traduit.find("_list_text") != std::string::npos ||
      traduit.find("date_text") != std::string::npos ||
      traduit.find("time_text") != std::string::npos) {
    traduit = domainesPg() + traduit;
  }
  try {
    conn_->script(traduit);
  } catch (const UException&) {
    // Cached schemas are refreshed on failure too, before the fault is rethrown.
    redecrire();
    throw;
  }
  redecrire();
}

void PgDatabase::deriver(const std::vector<Derivation>& derivations) {
  conn_->script(derivationsPg(derivations));
}

void PgDatabase::begin() {
  // A read that opened its own transaction made it READ ONLY, so no write transaction may start
  // inside it.
  if (std::find(lectures_.begin(), lectures_.end(), true) != lectures_.end()) {
    throw UException("a transaction begun inside a read of one moment");
  }
  // Three begins send BEGIN, SAVEPOINT s1, SAVEPOINT s2.
  conn_->executer(depth_ == 0 ? "BEGIN" : "SAVEPOINT s" + std::to_string(depth_));
  ++depth_;
}

void PgDatabase::commit() {
  if (depth_ == 0) throw UException("commit without a transaction");
  // Decrementing first makes the name match the one begin used: depth 2 becomes 1 and releases s1.
  --depth_;
  conn_->executer(depth_ == 0 ? "COMMIT" : "RELEASE SAVEPOINT s" + std::to_string(depth_));
}

void PgDatabase::rollback() {
  if (depth_ == 0) throw UException("rollback without a transaction");
  --depth_;
  for (auto& [nom, s] : stores_) s->oublier();  // rows they kept may be undone writes
  if (depth_ == 0) {
    conn_->executer("ROLLBACK");
  } else {
    std::string s = "s" + std::to_string(depth_);
    conn_->executer("ROLLBACK TO SAVEPOINT " + s);
    // Releasing after rolling back drops the savepoint name, so the next begin at this depth can
    // create s<depth> again.
    conn_->executer("RELEASE SAVEPOINT " + s);
  }
}

void PgDatabase::commencerLecture() {
  // Inside a transaction the read just uses it, and records false so that finirLecture commits
  // nothing.
  if (depth_ > 0) {
    lectures_.push_back(false);
    return;
  }
  conn_->executer("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  // The first statement takes the snapshot: the read is of this moment, not of its first query.
  conn_->executer("SELECT 1", {}, "read of one moment");
  // Setting depth_ to 1 lets finirLecture end this transaction through commit().
  depth_ = 1;
  lectures_.push_back(true);
}

void PgDatabase::finirLecture() {
  if (lectures_.empty()) throw UException("end of a read that was not begun");
  // Reads end in reverse order of their start; only the read that opened the transaction commits
  // it.
  bool ouverte = lectures_.back();
  lectures_.pop_back();
  if (ouverte) commit();
}

// Table t is aliased tN. Its SELECT items are tN's row key, then its read columns. ORDER BY lists
// each table's key columns NULLS FIRST and then its row key, table by table, so the rows sharing a
// first-table row arrive together.
std::unique_ptr<CurseurJoint> PgDatabase::joindre(const Jointure& jointure) {
  if (jointure.tables.empty()) throw UException("a join without tables");
  std::vector<PgStore*> stores;
  std::vector<PgCurseurJoint::Partie> parties;
  std::string select, from, where, ordre;
  Parametres params;
  // The ties and criteria of joined tables are ON clauses, written before the WHERE clause:
  // their parameters are numbered first, in the order the text names them.
  std::vector<std::pair<size_t, std::string>> conditionsPremiere;
  for (size_t t = 0; t < jointure.tables.size(); ++t) {
    const TableJointe& tj = jointure.tables[t];
    auto* s = static_cast<PgStore*>(store(tj.table));
    if (s == nullptr) throw UException("unknown table " + tj.table);
    stores.push_back(s);
    const std::string alias = "t" + std::to_string(t);
    auto colonne = [](PgStore& st, const std::string& nom) -> const ColumnInfo& {
      auto i = st.schema().index(nom);
      if (!i) throw UException("table " + st.name() + " has no column " + nom);
      return st.schema().columns()[*i];
    };
    auto q = [](const std::string& a, const ColumnInfo& c) { return a + "." + identPg(c.name); };
    PgCurseurJoint::Partie partie{s->name(), {}, {}};
    select += (t == 0 ? "" : ", ") + alias + "." + identPg(kClePg);
    for (const auto& c : s->schema().columns()) partie.colonnes.push_back(c.kind);
    if (tj.colonnes.empty()) {
      for (size_t i = 0; i < partie.colonnes.size(); ++i) partie.lues.push_back(i);
    } else {
      for (const auto& nom : tj.colonnes) {
        // Called only for its check that the column exists.
        colonne(*s, nom);
        partie.lues.push_back(*s->schema().index(nom));
      }
    }
    for (size_t i : partie.lues) select += ", " + q(alias, s->schema().columns()[i]);
    parties.push_back(std::move(partie));
    for (size_t k : s->schema().key())
      ordre += q(alias, s->schema().columns()[k]) + " NULLS FIRST, ";
    ordre += alias + "." + identPg(kClePg) + ", ";

    if (t == 0) continue;  // its criteria come after every ON clause
    std::string conditions;
    for (const auto& lien : tj.liens) {
      // A tie may only name an earlier alias, one already present in the FROM text.
      if (lien.table >= t) throw UException("a join ties " + tj.table + " to a later table");
      std::string mien = q(alias, colonne(*s, lien.colonne));
      std::string autre =
          q("t" + std::to_string(lien.table), colonne(*stores[lien.table], lien.colonneAutre));
      conditions += conditions.empty() ? "" : " AND ";
      // The other table's value followed by lien.suite is the prefix. The range is built as in
      // sqlCriterePg, with the prefix as the lower bound and the prefix plus a fixed suffix as the
      // exclusive upper bound.
      if (lien.op == '/') {
        params.push_back(lien.suite);
        std::string bas = "$" + std::to_string(params.size());
        params.push_back(lien.suite + "\xF4\x8F\xBF\xBF");
        conditions += mien + " >= (" + autre + " || " + bas + ") AND " + mien + " < (" + autre +
                      " || $" + std::to_string(params.size()) + ")";
      } else {
        conditions += mien + " = " + autre;
      }
    }
    for (const auto& c : tj.criteres) {
      conditions += conditions.empty() ? "" : " AND ";
      conditions += sqlCriterePg(colonne(*s, c.column), alias + ".", c, params);
    }
    // An optional table becomes a LEFT JOIN, whose missing rows give a NULL id. A table with no
    // conditions joins ON TRUE.
    from += (tj.facultative ? " LEFT JOIN " : " JOIN ") + identPg(s->name()) + " " + alias +
            " ON " + (conditions.empty() ? "TRUE" : conditions);
  }
  const TableJointe& premiere = jointure.tables.front();
  for (const auto& c : premiere.criteres) {
    auto i = stores[0]->schema().index(c.column);
    if (!i) throw UException("table " + stores[0]->name() + " has no column " + c.column);
    where += where.empty() ? " WHERE " : " AND ";
    where += sqlCriterePg(stores[0]->schema().columns()[*i], "t0.", c, params);
  }
  // Removes the trailing ", ". ordre is never empty, since every table adds its row key.
  ordre.resize(ordre.size() - 2);
  std::string sql = "SELECT " + select + " FROM " + identPg(stores[0]->name()) + " t0" + from +
                    where + " ORDER BY " + ordre;
  PgResultat r = conn_->executer(sql, params, "join on " + stores[0]->name());
  return std::make_unique<PgCurseurJoint>(std::move(r), std::move(parties));
}

Database::Marque PgDatabase::marque() {
  // Every commit that wrote into a table of this database sends a notice (PgSchema.h); the
  // server delivers those sent before this statement ahead of its answer. Another connection's
  // are its writes; this one's own, and the rows it wrote inside its open transaction, are
  // counted apart.
  conn_->executer("SELECT 1", {}, "mark of the data");
  return {conn_->signauxAutres(), ecrites_ + conn_->signauxPropres()};
}

namespace {
// The server's lock number of a named lock: the name's 64-bit FNV-1a hash, in this
// program's own space of names.
std::string numeroVerrou(const std::string& nom) {
  // Each byte of "quarvo:" followed by the name goes through FNV-1a.
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : "quarvo:" + nom) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // The cast keeps the 64 bits for the signed bigint, so hashes of 2^63 and above come out
  // negative.
  return std::to_string(static_cast<int64_t>(h));
}
}  // namespace

bool PgDatabase::prendreVerrou(const std::string& nom, std::chrono::milliseconds attente) {
  // Taking a lock this database already holds only counts up, with no server call.
  if (auto it = verrous_.find(nom); it != verrous_.end()) {
    ++it->second;
    return true;
  }
  const auto fin = std::chrono::steady_clock::now() + attente;
  // At least one attempt is made even with a zero wait, with retries every 50 ms until the
  // deadline. On failure nothing is recorded.
  for (;;) {
    PgResultat r = conn_->executer("SELECT pg_try_advisory_lock($1::bigint)", {numeroVerrou(nom)},
                                   "lock " + nom);
    if (r.texte(0, 0) == "t") break;
    if (std::chrono::steady_clock::now() >= fin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  verrous_[nom] = 1;
  return true;
}

void PgDatabase::rendreVerrou(const std::string& nom) {
  auto it = verrous_.find(nom);
  // An unknown name is ignored; the server lock is released only when the count reaches zero.
  if (it == verrous_.end() || --it->second > 0) return;
  verrous_.erase(it);
  conn_->executer("SELECT pg_advisory_unlock($1::bigint)", {numeroVerrou(nom)}, "unlock " + nom);
}

void PgDatabase::delaiAttente(std::chrono::milliseconds delai) {
  attente_ = delai;
  // false makes the setting last for the session, not only the current transaction. A delay of
  // 1500 ms is sent as "1500ms".
  conn_->executer("SELECT set_config('lock_timeout', $1, false)",
                  {std::to_string(delai.count()) + "ms"}, "lock wait");
}

std::vector<std::vector<std::string>> PgDatabase::interroger(
    const std::string& sql, const std::vector<Valeur>& parametres) {
  // Leading whitespace and parentheses are skipped, and the next six characters are uppercased: "
  // (select 1)" gives "SELECT".
  size_t debut = sql.find_first_not_of(" \t\r\n(");
  std::string tete = sql.substr(debut == std::string::npos ? 0 : debut, 6);
  for (char& c : tete) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (tete != "SELECT" && tete.rfind("WITH", 0) != 0 && tete.rfind("VALUES", 0) != 0) {
    throw UException("not a query that only reads: " + sql);
  }
  Parametres params;
  // Parameters travel as text; `?` marks are renumbered to $n by numeroter.
  for (const auto& v : parametres) params.push_back(v.toChaine());
  PgResultat r = conn_->executer(numeroter(sql), params);
  std::vector<bool> reels;
  for (int c = 0; c < r.colonnes(); ++c) reels.push_back(r.reelle(c));
  std::vector<std::vector<std::string>> out;
  for (int i = 0; i < r.lignes(); ++i) {
    std::vector<std::string> ligne;
    for (int c = 0; c < r.colonnes(); ++c) {
      // A NULL comes back as an empty string, and floating-point columns go through texteReel.
      if (r.nulle(i, c)) {
        ligne.emplace_back();
      } else if (reels[c]) {
        ligne.push_back(texteReel(r.texte(i, c)));
      } else {
        ligne.emplace_back(r.texte(i, c));
      }
    }
    out.push_back(std::move(ligne));
  }
  return out;
}

}  // namespace quarvo::host
