/*
 * Runs an export in a fixed order. `executer` raises "INIT" and "DEBUT", then `ouvrirFichier` sets
 * up `out_` from the exchange format and the zones. The main table is then walked in the order
 * from `selectionTriee` with `comparerTri`, and each "POUR_TOUT" handler reaches `pour_tout`,
 * which writes one row to `out_`. Afterwards `out_` is closed and dropped and "FIN" runs. `out_`
 * exists only during that walk, so `pour_tout` writes nothing outside it.
 */
#include "host/automate/Export.h"

#include <algorithm>

#include "host/automate/Parcours.h"
#include "host/report/Classeur.h"
#include "host/session/Session.h"
#include "host/value/OrdreNaturel.h"

namespace quarvo::host {

// Only two texts use the natural order; mixed kinds and all other kinds fall back to
// `Valeur::compare`.
int comparerTri(const Valeur& a, const Valeur& b) {
  if (a.kind() == Kind::Chaine && b.kind() == Kind::Chaine) {
    return comparerNaturel(a.asChaine(), b.asChaine());
  }
  return Valeur::compare(a, b);
}

// `branche` searches from the end, so a "POUR_TOUT" a subclass declares later takes the place of
// this one.
Export::Export(Evt* creating) : Automate(creating) {
  addBranch("POUR_TOUT", [this](Evt* e) { pour_tout(e); });
}
Export::~Export() = default;

// The table prefix is dropped and any "IDENT" entry is moved last: {"T.IDENT", "T.NOM"} gives
// {"NOM", "IDENT"}. Several "IDENT" entries give a single one.
void Export::planTri(const std::string&, std::vector<std::string> entries) {
  sort_.clear();
  std::string key;
  for (auto& entry : entries) {
    auto dot = entry.find('.');
    std::string column = dot == std::string::npos ? entry : entry.substr(dot + 1);
    if (column == "IDENT") {
      key = column;
      continue;
    }
    sort_.push_back(column);
  }
  if (!key.empty()) sort_.push_back(key);
}

Table& Export::courant() {
  // Built on first use from `nomBase()` and `nomTable()`, so both must be set before; later calls
  // reuse this cursor.
  if (!cursor_) cursor_ = std::make_unique<Table>(this, nomBase(), nomTable(), "EXPORT");
  return *cursor_;
}

bool Export::ouvrirFichier() {
  report::FormatEchange format;
  Table frmt(this, "$$", "FRMT", "EXPORT_FRMT");
  // The format comes from the "FRMT" row whose CODE equals `format_`. "EXCEL1" with no such row
  // keeps the defaults of `FormatEchange`.
  if (frmt.store().schema().index("CODE") &&
      frmt.chercher(3, "CODE", '=', Valeur::chaine(format_)) == 0) {
    std::string sep = frmt.valeur("SEPARATEUR").toChaine();
    format.separateur = sep.empty() || sep == "TAB" ? "\t" : sep;
    std::string dates = frmt.valeur("FORMAT_DATE").toChaine();
    if (!dates.empty()) format.formatDate = dates;
  } else if (format_ != "EXCEL1") {
    session().ui().incident("Le format d'échange " + format_ +
                            " n'existe pas : l'export est impossible.");
    return false;
  }
  if (file_.empty()) {
    session().ui().incident("Aucun fichier d'export n'est indiqué.");
    return false;
  }
  // With the default mode "SI" the file is written afresh and starts with a row of zone names.
  bool append = mode_.find('S') == std::string::npos;
  out_ = report::Classeur::ouvrir(file_, format, append);
  zonesTrouvees_.clear();
  if (mode_.find('I') != std::string::npos) out_->entete(zones_);
  for (const auto& [zone, regles] : couleurs_) {
    auto it = std::find(zones_.begin(), zones_.end(), zone);
    // The colour rules go by the zone's position in `zones_`; a zone that is not listed is
    // ignored.
    if (it != zones_.end()) out_->couleurs(static_cast<size_t>(it - zones_.begin()), regles);
  }
  return true;
}

void Export::pour_tout(Evt*) {
  if (!out_) return;
  // `ouvrirFichier` empties this cache, so each export looks up its zones again.
  if (zonesTrouvees_.size() != zones_.size()) {
    zonesTrouvees_.clear();
    for (const auto& zone : zones_) zonesTrouvees_.push_back({champ(zone), zone});
  }
  // The cells are read where they are, in the fields and in the current row.
  cellules_.clear();
  Table& t = courant();
  for (const auto& zone : zonesTrouvees_) {
    // Pointers, not copies: each cell is read when `ligne` writes it, holding what the handler has
    // just set.
    cellules_.push_back(zone.champ != nullptr ? &zone.champ->value() : &t.valeur(zone.colonne));
  }
  out_->ligne(cellules_);
  ++written_;
}

void Export::executer(Evt* evt) {
  EvtParamVal none;
  Evt* e = evt != nullptr ? evt : &none;
  for (const char* label : {"INIT", "DEBUT"}) {
    if (termine()) break;
    raise(label, e);
  }
  // With no main table, no file is opened and only "INIT", "DEBUT" and "FIN" run.
  if (!termine() && !nomTable().empty()) {
    if (!ouvrirFichier()) {
      // A file that cannot be opened fails the outcome and ends the export without "FIN".
      erreurMethode(1, e);
      sortir();
      return;
    }
    Table& t = courant();
    t.effacerCriteres();
    const auto& schema = t.store().schema();
    std::vector<std::string> columns;
    for (const auto& c : sort_) {
      // "CLIENT_UNIQ", when no such column exists, sorts on "CLIENT_IDENT".
      if (!schema.index(c) && c.size() > 5 && c.compare(c.size() - 5, 5, "_UNIQ") == 0) {
        columns.push_back(c.substr(0, c.size() - 5) + "_IDENT");
      } else {
        columns.push_back(c);
      }
    }
    for (RowId id : selectionTriee(t, columns, comparerTri)) {
      if (termine()) break;
      // A selected row the cursor cannot reach is skipped and nothing is written for it.
      if (t.aller(id) != 0) continue;
      raise("POUR_TOUT", e);
    }
    std::string error;
    // A failure to close fails the outcome, but "FIN" still runs.
    if (!out_->fermer(error)) {
      session().ui().incident("Export impossible : " + error);
      erreurMethode(1, e);
    }
    out_.reset();
  }
  if (!termine()) raise("FIN", e);
  sortir();
}

}  // namespace quarvo::host
