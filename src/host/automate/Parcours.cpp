#include "host/automate/Parcours.h"

#include <algorithm>
#include <optional>

#include "host/UException.h"
#include "host/automate/Export.h"
#include "host/session/Session.h"
#include "host/table/Database.h"
#include "host/table/MemoryStore.h"

namespace quarvo::host {

namespace {

// The open selection sorted on rows the store holds in memory, compared where they are instead
// of copying their sort values; nullopt when the store does not hold them.
std::optional<std::vector<RowId>> selectionTrieeEnPlace(Table& t,
                                                        const std::vector<std::string>& colonnes,
                                                        Comparaison comparer) {
  TableStore& store = t.store();
  const TableSchema& schema = store.schema();
  std::vector<std::pair<std::shared_ptr<const Row>, RowId>> lignes;
  lignes.reserve(t.tailleSelection());
  for (size_t i = 0; i < t.tailleSelection(); ++i) {
    RowId id = t.selectionnee(i);
    auto row = store.partagee(id);
    if (!row) {
      if (i == 0) return std::nullopt;
      continue;  // gone since the selection was made
    }
    lignes.emplace_back(std::move(row), id);
  }
  // A column the table does not have reads as an empty value for every row.
  static const Valeur aucune;
  std::vector<std::pair<std::optional<size_t>, const Valeur*>> cles;
  for (const auto& col : colonnes) {
    auto i = schema.index(col);
    cles.emplace_back(i, i ? &defautDe(schema.columns()[*i].kind) : &aucune);
  }
  auto cellule = [&](const Row& row, size_t k) -> const Valeur& {
    const auto& [i, defaut] = cles[k];
    return i && *i < row.values.size() ? row.values[*i] : *defaut;
  };
  std::stable_sort(lignes.begin(), lignes.end(), [&](const auto& a, const auto& b) {
    for (size_t k = 0; k < cles.size(); ++k) {
      int c = comparer(cellule(*a.first, k), cellule(*b.first, k));
      if (c != 0) return c < 0;
    }
    return false;
  });
  std::vector<RowId> order;
  order.reserve(lignes.size());
  for (const auto& l : lignes) order.push_back(l.second);
  return order;
}

}  // namespace

std::vector<RowId> selectionTriee(Table& t, const std::vector<std::string>& colonnes,
                                  Comparaison comparer) {
  std::vector<RowId> order;
  if (comparer == &Valeur::compare && t.ouvrirTrie(colonnes)) {
    order.reserve(t.tailleSelection());
    for (size_t i = 0; i < t.tailleSelection(); ++i) order.push_back(t.selectionnee(i));
    return order;
  }
  t.ouvrir();
  // A memory table whose rows are in its work file sorts them there, in the walks' order,
  // rather than here with a copy of every row's sort values.
  if (comparer == &comparerTri) {
    auto* memoire = dynamic_cast<MemoryStore*>(&t.store());
    if (memoire != nullptr && memoire->debordee() && t.tailleSelection() == memoire->size()) {
      if (auto ordre = memoire->ordonnerNaturel(colonnes)) return std::move(*ordre);
    }
  }
  if (auto ordre = selectionTrieeEnPlace(t, colonnes, comparer)) return std::move(*ordre);
  std::vector<std::pair<std::vector<Valeur>, RowId>> keyed;
  keyed.reserve(t.tailleSelection());
  while (t.lire(1) == 0) {
    std::vector<Valeur> key;
    key.reserve(colonnes.size());
    for (const auto& col : colonnes) key.push_back(t.valeur(col));
    keyed.emplace_back(std::move(key), t.courantId());
  }
  std::stable_sort(keyed.begin(), keyed.end(), [comparer](const auto& a, const auto& b) {
    for (size_t i = 0; i < a.first.size(); ++i) {
      int c = comparer(a.first[i], b.first[i]);
      if (c != 0) return c < 0;
    }
    return false;
  });
  order.reserve(keyed.size());
  for (const auto& k : keyed) order.push_back(k.second);
  return order;
}

Parcours::Parcours(Evt* creating) : Automate(creating) {}
Parcours::~Parcours() = default;

void Parcours::plan(std::vector<std::string> sortColumns, std::string breakColumn) {
  sort_ = std::move(sortColumns);
  break_ = std::move(breakColumn);
}

void Parcours::critere(const std::string& column, char op, const Valeur& value) {
  criteria_.push_back({column, op, value});
}

Table& Parcours::courant() {
  if (!cursor_) cursor_ = std::make_unique<Table>(this, nomBase(), nomTable(), "PARCOURS");
  return *cursor_;
}

void Parcours::executer(Evt* evt) {
  EvtParamVal none;
  Evt* e = evt != nullptr ? evt : &none;
  // A batch too: the settings it reads are read once for its whole run.
  Reglages::Lot lot(session().reglages());
  for (const char* label : {"INIT", "DEBUT"}) {
    if (termine()) break;
    raise(label, e);
  }
  if (!termine() && !nomTable().empty()) {
    Table& t = courant();
    t.effacerCriteres();
    for (const auto& c : criteria_) t.ajouterCritere(c.column, c.op, c.value);
    std::vector<RowId> order = selectionTriee(t, sort_);
    std::optional<Valeur> group;
    size_t debutGroupe = 0;  // the group's first row in `order`
    int reprises = 0;        // of the current group, after conflicts with other writers
    size_t k = 0;
    // A group is a unit of work that commits on its own: when the database undoes it for a
    // conflict with another writer, it runs again from its first row ("DEBUT1"), a few times;
    // then the automaton is told of the fault (its `exception`) and the traversal goes on with
    // the next group. Without breaks there is no unit to run again: the conflict goes up.
    auto conflit = [&](const ConflitTransaction& c) {
      if (break_.empty() || !group) throw;
      groupeDefait();
      if (reprises < kReprisesMax) {
        attendreAvantReprise(++reprises);
        k = debutGroupe;
      } else {
        ConflitTransaction faute(std::string(c.what()) + " (tried " + std::to_string(reprises + 1) +
                                 " times)");
        faute.setLabel("DEBUT1");
        e->adresseC(&faute);
        exception(e);
        e->adresseC(nullptr);
        reprises = 0;
        // The rest of the group is left unwritten.
        for (k = debutGroupe; k < order.size(); ++k) {
          if (t.aller(order[k]) == 0 && Valeur::compare(t.valeur(break_), *group) != 0) break;
        }
      }
      group.reset();  // no "FIN1": the group begins again, or is left
    };
    for (;;) {
      const bool fin = k >= order.size() || termine() || stop_;
      try {
        if (fin) {
          if (group && !termine()) raise("FIN1", e);
          break;
        }
        if (t.aller(order[k]) != 0) {  // deleted since the selection was made
          ++k;
          continue;
        }
        Valeur breakValue = break_.empty() ? Valeur() : t.valeur(break_);
        if (!break_.empty() && (!group || Valeur::compare(*group, breakValue) != 0)) {
          if (group) raise("FIN1", e);
          if (group) reprises = 0;  // the group before went through
          group = breakValue;
          debutGroupe = k;
          raise("DEBUT1", e);
        }
        raise("POUR_TOUT", e);
        ++k;
      } catch (const ConflitTransaction& c) {
        conflit(c);
      }
    }
  }
  if (!termine()) raise("FIN", e);
  sortir();
  if (!sortieFaite_ && hasBranch("SORTIE")) {
    sortieFaite_ = true;
    raise("SORTIE", e);
  }
}

}  // namespace quarvo::host
