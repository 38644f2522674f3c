/*
 * Implements one table of the PostgreSQL store. Values are turned into text parameters by column
 * kind (textePg) and read back (lirePg), and criteria become SQL conditions (sqlCriterePg). A
 * PgStore keeps the rows of its last selection and of its last locked row in two Gardees, so fetch
 * can serve them without a round trip. Every write drops the kept copies it may stale and adds to
 * the write counter it shares with its database. Bulk loads go through PgChargement, which sends
 * batches by COPY and retries a refused batch row by row.
 */
#include "host/table/PgStore.h"

#include <charconv>
#include <cstdlib>

#include "host/UException.h"
#include "host/table/PgSchema.h"
#include "host/value/Monnaie.h"

namespace quarvo::host {

namespace {

// The placeholder of the parameter just pushed, so it must be called after push_back: with three
// parameters it gives "$3".
std::string marque(const Parametres& params) {
  return "$" + std::to_string(params.size());
}

// Items are separated by ';', and an empty or all-blank item is accepted. Every other item must
// parse as a Date or a Monnaie. "1.50; ;2" checks "1.50" and "2", and an empty text is one blank
// item, so it is accepted.
bool listeLisible(std::string_view text, bool dates) {
  while (true) {
    size_t fin = text.find(';');
    std::string_view item = text.substr(0, fin);
    bool blanc = item.find_first_not_of(" \t") == std::string_view::npos;
    if (!blanc && !(dates ? Date::parse(item).has_value() : Monnaie::parse(item).has_value())) {
      return false;
    }
    if (fin == std::string_view::npos) return true;
    text.remove_prefix(fin + 1);
  }
}

}  // namespace

// Wraps the name in double quotes and doubles each quote inside it: a"b becomes "a""b".
std::string identPg(const std::string& nom) {
  std::string out = "\"";
  for (char c : nom) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// An empty date gives no value, which binds as NULL. Reals use to_chars' shortest form that reads
// back to the same double.
std::optional<std::string> textePg(ColKind k, const Valeur& v) {
  switch (k) {
    case ColKind::Integer:
      return std::to_string(v.asEntier());
    case ColKind::Real: {
      char tampon[64];
      auto [fin, ec] = std::to_chars(tampon, tampon + sizeof tampon, v.asDouble());
      return std::string(tampon, fin);
    }
    case ColKind::Decimal:
      return v.asMonnaie().text();
    case ColKind::Date:
      if (v.asDate().empty()) return std::nullopt;
      return v.asDate().iso();
    default:
      return v.toChaine();
  }
}

// Integers and reals are parsed without a check and always succeed. Lists are checked item by item
// and then kept as text, like every other kind. Only an unreadable decimal, date or list returns
// false.
bool lirePg(const PgResultat& r, int ligne, int colonne, ColKind k, Valeur& out) {
  // A NULL reads as the kind's default.
  if (r.nulle(ligne, colonne)) {
    out = defaultOf(k);
    return true;
  }
  std::string_view texte = r.texte(ligne, colonne);
  switch (k) {
    case ColKind::Integer:
      out = Valeur::entier(std::strtoll(std::string(texte).c_str(), nullptr, 10));
      return true;
    case ColKind::Real:
      out = Valeur::dbl(std::strtod(std::string(texte).c_str(), nullptr));
      return true;
    case ColKind::Decimal: {
      auto m = Monnaie::parse(texte);
      if (!m) return false;
      out = Valeur::monnaie(*m);
      return true;
    }
    case ColKind::Date: {
      auto d = Date::parse(texte);
      if (!d) return false;
      out = Valeur::date(*d);
      return true;
    }
    case ColKind::DecimalList:
    case ColKind::DateList:
      if (!listeLisible(texte, k == ColKind::DateList)) return false;
      break;
    default:
      break;
  }
  out.assignerChaine(texte);
  return true;
}

// Pushes its parameters onto `params` and returns a condition that uses them. '/' means starts
// with, '+' means >=, '-' means <=, and anything else means =. When fitColumn refuses the value,
// each kind has its own fallback below.
std::string sqlCriterePg(const ColumnInfo& col, const std::string& prefixe, const Criterion& c,
                         Parametres& params) {
  const std::string q = prefixe + identPg(col.name);
  if (c.op == '/') {
    // Texts compare by their bytes (COLLATE "C"): "starts with" is a range an index serves.
    std::string prefix = c.value.toChaine();
    params.push_back(prefix);
    std::string bas = marque(params);
    // For the prefix "ab", $n is "ab" and $n+1 is "ab" plus a fixed suffix, so the test is q >= $n
    // AND q < $n+1.
    params.push_back(prefix + "\xF4\x8F\xBF\xBF");
    return q + " >= " + bas + " AND " + q + " < " + marque(params);
  }
  const char* cmp = c.op == '+' ? " >= " : c.op == '-' ? " <= " : " = ";
  auto fitted = fitColumn(col, c.value);
  if (col.kind == ColKind::Date) {
    // No date is NULL, and orders before every date.
    std::optional<std::string> jour =
        fitted ? textePg(col.kind, *fitted) : std::optional<std::string>();
    // With no date, '+' holds for every row, since every date and NULL is at least no date; '='
    // and '-' keep only the NULL dates.
    if (!jour) return c.op == '+' ? "TRUE" : q + " IS NULL";
    params.push_back(jour);
    std::string m = marque(params) + "::date";
    // NULL dates count as earlier than every date, so they pass an upper bound.
    if (c.op == '-') return "(" + q + " IS NULL OR " + q + " <= " + m + ")";
    return q + cmp + m;
  }
  if (col.kind == ColKind::Decimal) {
    // A NULL amount compares as 0, and so does a value the column refuses.
    params.push_back(fitted ? textePg(col.kind, *fitted) : std::optional<std::string>("0"));
    return "coalesce(" + q + ", 0)" + cmp + marque(params) + "::numeric";
  }
  if (col.kind == ColKind::Integer || col.kind == ColKind::Real) {
    params.push_back(fitted ? textePg(col.kind, *fitted) : std::optional<std::string>("0"));
    return q + cmp + marque(params) +
           (col.kind == ColKind::Integer ? "::bigint" : "::double precision");
  }
  params.push_back(fitted ? fitted->toChaine() : c.value.toChaine());
  return q + cmp + marque(params);
}

// The schema goes back through redecrire, so the ORDER BY and column list are built in one place.
PgStore::PgStore(PgConnexion& conn, std::string name, TableSchema schema, int64_t& ecrites)
    : conn_(conn), name_(std::move(name)), schema_(std::move(schema)), ecrites_(ecrites) {
  redecrire(std::move(schema_));
}

void PgStore::redecrire(TableSchema schema) {
  schema_ = std::move(schema);
  ordre_ = " ORDER BY ";
  // The row key closes the order, so rows with equal keys still come in a fixed order.
  for (size_t i : schema_.key()) ordre_ += identPg(schema_.columns()[i].name) + " NULLS FIRST, ";
  ordre_ += cle();
  colonnes_.clear();
  // colonnes_ follows the schema order, which lireLigne relies on when reading columns by
  // position.
  for (const auto& c : schema_.columns()) {
    colonnes_ += (colonnes_.empty() ? "" : ", ") + identPg(c.name);
  }
  // Rows kept under the old description are dropped.
  oublier();
}

void PgStore::oublier() {
  selection_.vider();
  verrouillee_.vider();
}

void PgStore::Gardees::vider() {
  resultat = PgResultat();
  lignes.clear();
}

// Maps the id in column 0 to its row in the result for the first `n` rows. The result may hold
// more rows than `n`.
void PgStore::Gardees::garder(PgResultat r, int n) {
  vider();
  for (int i = 0; i < n; ++i) {
    lignes.emplace(std::strtoll(std::string(r.texte(i, 0)).c_str(), nullptr, 10), i);
  }
  resultat = std::move(r);
}

// Each kept row is given out once and then erased, so a second fetch of the same id goes to the
// server. Its values start at column 1, after the id.
bool PgStore::Gardees::donner(const PgStore& store, RowId id, Row& out) {
  auto it = lignes.find(id);
  if (it == lignes.end()) return false;
  int ligne = it->second;
  lignes.erase(it);
  store.lireLigne(resultat, ligne, 1, out);
  if (lignes.empty()) resultat = PgResultat();  // every row given: its memory goes
  return true;
}

void PgStore::lacher(RowId id) {
  selection_.lignes.erase(id);
  verrouillee_.lignes.erase(id);
}

std::string PgStore::cle() const {
  return identPg(kClePg);
}

// No criteria give an empty string. Parameters are numbered in criteria order after any already in
// `params`.
std::string PgStore::where(const std::vector<Criterion>& criteria, Parametres& params) const {
  std::string sql;
  for (const auto& c : criteria) {
    auto i = schema_.index(c.column);
    if (!i) throw UException("table " + name_ + " has no column " + c.column);
    sql += sql.empty() ? " WHERE " : " AND ";
    sql += sqlCriterePg(schema_.columns()[*i], "", c, params);
  }
  return sql;
}

std::vector<RowId> PgStore::select(const std::vector<Criterion>& criteria) {
  return lireSelection(criteria, ordre_);
}

// NULLs sort as '' or 0, and dates as first. A sort column that is unknown or of a list kind gives
// nullopt without any query. The usual order breaks ties.
std::optional<std::vector<RowId>> PgStore::selectTriee(const std::vector<Criterion>& criteria,
                                                       const std::vector<std::string>& tri) {
  std::string ordre = " ORDER BY ";
  for (const auto& column : tri) {
    auto i = schema_.index(column);
    if (!i) return std::nullopt;
    const ColumnInfo& col = schema_.columns()[*i];
    std::string q = identPg(col.name);
    switch (col.kind) {
      case ColKind::Text:
      case ColKind::Time:
        ordre += "coalesce(" + q + ", ''), ";
        break;
      case ColKind::Date:
        ordre += q + " NULLS FIRST, ";
        break;
      case ColKind::Integer:
      case ColKind::Real:
      case ColKind::Decimal:
        ordre += "coalesce(" + q + ", 0), ";
        break;
      default:
        return std::nullopt;
    }
  }
  // Strips ordre_'s own " ORDER BY " so its terms follow the sort columns.
  return lireSelection(criteria, ordre + ordre_.substr(std::string(" ORDER BY ").size()));
}

// The first query reads full rows, at most kGardees + 1 of them. If no more than kGardees come
// back, all of them are kept. With kGardees + 5 matching rows, a second query reads all kGardees +
// 5 ids, the first kGardees rows are kept, and the other five are fetched by id when read.
std::vector<RowId> PgStore::lireSelection(const std::vector<Criterion>& criteria,
                                          const std::string& ordre) {
  Parametres params;
  const std::string suite = " FROM " + identPg(name_) + where(criteria, params) + ordre;
  selection_.vider();
  // The rows come with their ids; one more than are kept tells a long selection.
  PgResultat r = conn_.executer(
      "SELECT " + cle() + ", " + colonnes_ + suite + " LIMIT " + std::to_string(kGardees + 1),
      params, "select on " + name_);
  auto ids = [](const PgResultat& lus) {
    std::vector<RowId> out;
    out.reserve(static_cast<size_t>(lus.lignes()));
    for (int i = 0; i < lus.lignes(); ++i) {
      out.push_back(std::strtoll(std::string(lus.texte(i, 0)).c_str(), nullptr, 10));
    }
    return out;
  };
  if (r.lignes() <= kGardees) {
    std::vector<RowId> selection = ids(r);
    const int n = r.lignes();
    selection_.garder(std::move(r), n);
    return selection;
  }
  // A long selection: its ids all, its first rows kept, the others fetched when read.
  std::vector<RowId> selection =
      ids(conn_.executer("SELECT " + cle() + suite, params, "select on " + name_));
  selection_.garder(std::move(r), kGardees);
  return selection;
}

// Values start at column `premiere`: 1 when the id comes first, 0 otherwise. A NULL is marked in
// `nulles` while its value takes the kind's default.
void PgStore::lireLigne(const PgResultat& r, int ligne, int premiere, Row& out) const {
  const auto& colonnes = schema_.columns();
  out.values.resize(colonnes.size());
  out.nulles.assign(colonnes.size(), false);
  for (size_t i = 0; i < colonnes.size(); ++i) {
    int c = premiere + static_cast<int>(i);
    out.nulles[i] = r.nulle(ligne, c);
    if (!lirePg(r, ligne, c, colonnes[i].kind, out.values[i])) {
      throw UException(name_ + "." + colonnes[i].name + ": stored value '" +
                       std::string(r.texte(ligne, c)) + "' does not read in its column's kind");
    }
  }
}

bool PgStore::fetch(RowId id, Row& out) {
  // The locked copy is tried first, then the selection, and only then the server; false means no
  // row has that id.
  if (verrouillee_.donner(*this, id, out) || selection_.donner(*this, id, out)) return true;
  PgResultat r = conn_.executer(
      "SELECT " + colonnes_ + " FROM " + identPg(name_) + " WHERE " + cle() + " = $1",
      {std::to_string(id)}, "read of " + name_);
  if (r.lignes() == 0) return false;
  lireLigne(r, 0, 0, out);
  return true;
}

void PgStore::verrouiller(RowId id) {
  // What the lock reads is the row as the last commit left it: it replaces what a selection
  // read before.
  selection_.lignes.erase(id);
  PgResultat r = conn_.executer("SELECT " + cle() + ", " + colonnes_ + " FROM " + identPg(name_) +
                                    " WHERE " + cle() + " = $1 FOR UPDATE",
                                {std::to_string(id)}, "lock of a row of " + name_);
  const int n = r.lignes();
  // Replaces the previously locked row. A row that no longer exists leaves nothing kept.
  verrouillee_.garder(std::move(r), n);
}

std::optional<std::string> PgStore::parametre(const Row& row, size_t i) const {
  const ColumnInfo& col = schema_.columns()[i];
  // A column past the end of the row is written with its kind's default. A value fitColumn refuses
  // throws, naming table.column.
  if (i >= row.values.size()) return textePg(col.kind, defaultOf(col.kind));
  auto valeur = fitColumn(col, row.values[i]);
  if (!valeur) {
    throw UException("value '" + row.values[i].toChaine() + "' does not fit column " + name_ + "." +
                     col.name);
  }
  return textePg(col.kind, *valeur);
}

// Every column is written, and RETURNING gives the id the server assigned. No returned row means
// the conflict clause skipped the insert.
RowId PgStore::insert(const Row& row) {
  std::string cols, marques;
  Parametres params;
  for (size_t i = 0; i < schema_.columns().size(); ++i) {
    params.push_back(parametre(row, i));
    cols += (cols.empty() ? "" : ", ") + identPg(schema_.columns()[i].name);
    marques += (marques.empty() ? "" : ", ") + marque(params);
  }
  // A duplicate key writes nothing and leaves the transaction usable, as on every store.
  PgResultat r = conn_.executer("INSERT INTO " + identPg(name_) + " (" + cols + ") VALUES (" +
                                    marques + ") ON CONFLICT DO NOTHING RETURNING " + cle(),
                                params, "insert into " + name_);
  if (r.lignes() == 0) throw ConstraintError("insert into " + name_ + ": the key exists already");
  ++ecrites_;
  return std::strtoll(std::string(r.texte(0, 0)).c_str(), nullptr, 10);
}

namespace {

// A value in COPY's text form: a backslash, a tab and the line ends escaped; no value is \N.
void ajouterCopie(std::string& out, const std::optional<std::string>& valeur) {
  if (!valeur) {
    out += "\\N";
    return;
  }
  for (char c : *valeur) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

// Rows collect in lot_ and go out kLot at a time as one COPY inside a savepoint. rang_ is the
// position of the batch's first row among all rows added, so a refused row 5 of the second batch
// is reported as 2005.
class PgChargement : public Chargement {
 public:
  // Enough rows to make a round trip worth little; few enough to keep memory small.
  static constexpr size_t kLot = 2000;

  PgChargement(PgStore& store, Refus refus) : store_(store), refus_(std::move(refus)) {
    for (const auto& c : store_.schema_.columns()) {
      colonnes_ += (colonnes_.empty() ? "" : ", ") + identPg(c.name);
    }
  }
  void ajouter(Row&& row) override {
    lot_.push_back(std::move(row));
    if (lot_.size() >= kLot) envoyer();
  }
  void terminer() override { envoyer(); }

 private:
  void envoyer() {
    if (lot_.empty()) return;
    std::string donnees;
    for (const Row& row : lot_) {
      // One line per row, with tab-separated values in schema order.
      for (size_t i = 0; i < store_.schema_.columns().size(); ++i) {
        if (i > 0) donnees += '\t';
        ajouterCopie(donnees, store_.parametre(row, i));
      }
      donnees += '\n';
    }
    PgConnexion& conn = store_.conn_;
    conn.executer("SAVEPOINT quarvo_chargement", {}, "load into " + store_.name_);
    try {
      conn.copier("COPY " + identPg(store_.name_) + " (" + colonnes_ + ") FROM STDIN", donnees,
                  "load into " + store_.name_);
      conn.executer("RELEASE SAVEPOINT quarvo_chargement", {}, "load into " + store_.name_);
      // Counted only after the COPY succeeds, one write per row.
      store_.ecrites_ += static_cast<int64_t>(lot_.size());
    } catch (const ConstraintError&) {
      // Some row of the batch is refused: the batch again, one row at a time.
      conn.executer("ROLLBACK TO SAVEPOINT quarvo_chargement", {}, "load into " + store_.name_);
      conn.executer("RELEASE SAVEPOINT quarvo_chargement", {}, "load into " + store_.name_);
      // A row refused by a rule other than its key would end the transaction: each one goes
      // in a savepoint of its own.
      for (size_t i = 0; i < lot_.size(); ++i) {
        conn.executer("SAVEPOINT quarvo_ligne", {}, "load into " + store_.name_);
        try {
          // insert adds to the write counter itself.
          store_.insert(lot_[i]);
          conn.executer("RELEASE SAVEPOINT quarvo_ligne", {}, "load into " + store_.name_);
        } catch (const ConstraintError&) {
          conn.executer("ROLLBACK TO SAVEPOINT quarvo_ligne", {}, "load into " + store_.name_);
          conn.executer("RELEASE SAVEPOINT quarvo_ligne", {}, "load into " + store_.name_);
          // Refused rows are reported and skipped, and the load goes on.
          refus_(rang_ + i, lot_[i]);
        }
      }
    }
    rang_ += lot_.size();
    lot_.clear();
  }

  PgStore& store_;
  Refus refus_;
  std::string colonnes_;
  std::vector<Row> lot_;
  size_t rang_ = 0;
};

std::unique_ptr<Chargement> PgStore::charger(Chargement::Refus refus) {
  return std::make_unique<PgChargement>(*this, std::move(refus));
}

void PgStore::update(RowId id, const Row& row, const std::vector<bool>& changees) {
  std::string sets;
  Parametres params;
  for (size_t i = 0; i < schema_.columns().size(); ++i) {
    // An empty `changees` writes every column. Otherwise only flagged columns are written, and
    // columns past its end count as unchanged.
    if (!changees.empty() && !(i < changees.size() && changees[i])) continue;
    params.push_back(parametre(row, i));
    sets +=
        (sets.empty() ? "" : ", ") + identPg(schema_.columns()[i].name) + " = " + marque(params);
  }
  // Nothing to write sends no statement and counts no write.
  if (sets.empty()) return;
  lacher(id);  // the server derives columns of its own from what is written
  // The id is the last parameter, numbered after the SET values.
  params.push_back(std::to_string(id));
  conn_.executer(
      "UPDATE " + identPg(name_) + " SET " + sets + " WHERE " + cle() + " = " + marque(params),
      params, "update of " + name_);
  ++ecrites_;
}

void PgStore::remove(RowId id) {
  // The kept copies of the row go before it is deleted, so fetch cannot serve it afterwards.
  lacher(id);
  conn_.executer("DELETE FROM " + identPg(name_) + " WHERE " + cle() + " = $1",
                 {std::to_string(id)}, "delete from " + name_);
  ++ecrites_;
}

int64_t PgStore::removeAll(const std::vector<Criterion>& criteria) {
  // Every kept row is dropped, since any of them may be deleted. One write is counted whatever the
  // number of rows, and the result is the number of rows deleted.
  oublier();
  Parametres params;
  PgResultat r = conn_.executer("DELETE FROM " + identPg(name_) + where(criteria, params), params,
                                "delete from " + name_);
  ++ecrites_;
  return r.touchees();
}

int64_t PgStore::count(const std::vector<Criterion>& criteria) {
  Parametres params;
  PgResultat r = conn_.executer("SELECT count(*) FROM " + identPg(name_) + where(criteria, params),
                                params, "count of " + name_);
  // count(*) returns exactly one row, read as a 64-bit integer.
  return std::strtoll(std::string(r.texte(0, 0)).c_str(), nullptr, 10);
}

}  // namespace quarvo::host
