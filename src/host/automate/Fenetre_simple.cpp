/*
 * Turns a person's actions into handler runs for a plain window. Each action goes through
 * `leverAction`, which raises the label and reads the rejected flag. A refusal is then undone: a
 * field or cell gets its old value back, or a tab stays unchanged. A list bound by `listeSur`
 * keeps in `listesTables_` the table row ids that match the screen lines one by one.
 * `afficherListe` rebuilds both lists together, so a screen row number n names the table row
 * `lignes[n-1]`.
 */
#include "host/automate/Fenetre_simple.h"

#include <utility>

#include "host/table/Table.h"
#include "host/ui/Ecran.h"

namespace quarvo::host {

// Unlike `Automate::executer` there is no `sortir`: the window stays open after its start labels.
void Fenetre_simple::executer(Evt* evt) {
  EvtParamVal none;
  Evt* e = evt != nullptr ? evt : &none;
  for (const char* label : {"INIT", "AVANT_DEBUT", "DEBUT", "DEBUT_ACTIVATION"}) {
    if (termine()) break;
    raise(label, e);
  }
}

// `raise` clears the rejected flag before the handler runs, so only this handler's `rejeter`
// counts. A fault reported through `exception` only sets the outcome, so it is not a refusal.
bool Fenetre_simple::leverAction(const std::string& label) {
  EvtParamVal e;
  if (!raise(label, &e)) return true;
  return !rejete();
}

// The first refusal puts the old value back and stops the labels after it; labels that already ran
// are not undone.
bool Fenetre_simple::saisirChamp(Field& field, const Valeur& value,
                                 const std::vector<std::string>& labels) {
  Valeur old = field.value();
  field.assign(value);
  for (const auto& label : labels) {
    if (termine()) break;
    if (!leverAction(label)) {
      field.assign(old);
      return false;
    }
  }
  return true;
}

void Fenetre_simple::listeSur(const std::string& list, Table& cursor,
                              std::vector<std::string> tri) {
  ecran().liste(list);  // a list of the screen
  listesTables_[list].curseur = &cursor;
  listesTables_[list].tri = std::move(tri);
}

size_t Fenetre_simple::afficherListe(const std::string& list) {
  auto it = listesTables_.find(list);
  if (it == listesTables_.end()) return ecran().liste(list).lignes.size();
  Table& t = *it->second.curseur;
  ListeEcran& l = ecran().liste(list);
  const DescListe& d = *ecran().description().liste(list);
  // The current row is kept as a table row id: current row 3 keeps `lignes[2]`, which is found
  // again even if its position changes.
  RowId courant = l.courante >= 1 && l.courante <= it->second.lignes.size()
                      ? it->second.lignes[l.courante - 1]
                      : 0;
  it->second.lignes.clear();
  l.lignes.clear();
  l.courante = 0;
  // When the cursor cannot sort on `tri`, the list falls back to the table's key order.
  if (!t.ouvrirTrie(it->second.tri)) t.ouvrir();
  while (t.lire(1) == 0) {
    it->second.lignes.push_back(t.courantId());
    std::vector<std::string> cells;
    for (const auto& c : d.colonnes) {
      // A column that names no table column shows empty text.
      cells.push_back(c.colonne.empty() ? std::string() : t.valeur(c.colonne).toChaine());
    }
    l.lignes.push_back(std::move(cells));
    if (t.courantId() == courant) l.courante = l.lignes.size();
  }
  // When the old row is gone, the first row becomes current. The loop leaves the cursor past the
  // last row, so the next line puts it back on the current row.
  if (l.courante == 0 && !l.lignes.empty()) l.courante = 1;
  if (l.courante != 0) t.aller(it->second.lignes[l.courante - 1]);
  size_t n = l.lignes.size();
  // Its answer is ignored: a redraw cannot be refused.
  leverAction(list + (n == 0 ? "_LISTE_VIDE" : "_LISTE_PLEINE"));
  return n;
}

bool Fenetre_simple::saisirCellule(const std::string& list, size_t row, const std::string& column,
                                   const std::string& text) {
  if (auto it = listesTables_.find(list); it != listesTables_.end()) {
    ListeTable& lt = it->second;
    const DescListe& d = *ecran().description().liste(list);
    const DescColonne* c = nullptr;
    for (const auto& col : d.colonnes) {
      if (col.nom == column) c = &col;
    }
    // An unknown column or a row outside the list refuses without changing anything.
    if (c == nullptr || row == 0 || row > lt.lignes.size()) return false;
    Table& t = *lt.curseur;
    t.aller(lt.lignes[row - 1]);
    ecran().liste(list).courante = row;
    Valeur ancienne;
    if (!c->colonne.empty()) {
      ancienne = t.valeur(c->colonne);
      t.ecrire(c->colonne, Valeur::chaine(text));
    }
    bool accepte = leverAction(column);
    if (!accepte && !c->colonne.empty()) {
      // The handler may have moved the cursor, so it goes back to the row before the old value is
      // written and saved.
      t.aller(lt.lignes[row - 1]);
      t.ecrire(c->colonne, ancienne);
      t.modifier();
    }
    if (!termine()) afficherListe(list);
    return accepte;
  }
  ListeEcran& l = ecran().liste(list);
  const DescListe& d = *ecran().description().liste(list);
  size_t index = 0;
  while (index < d.colonnes.size() && d.colonnes[index].nom != column) ++index;
  if (row == 0 || row > l.lignes.size() || index == d.colonnes.size()) return false;
  l.courante = row;
  auto& cells = l.lignes[row - 1];
  // A line may hold fewer cells than the list has columns; resizing makes sure the edited cell
  // exists.
  cells.resize(d.colonnes.size());
  std::string old = std::exchange(cells[index], text);
  if (!leverAction(column)) {
    // The list may have been redrawn by the handler: undo only what is still there.
    ListeEcran& now = ecran().liste(list);
    if (row <= now.lignes.size() && index < now.lignes[row - 1].size()) {
      now.lignes[row - 1][index] = old;
    }
    return false;
  }
  return true;
}

bool Fenetre_simple::selectionnerLigne(const std::string& list, size_t row) {
  ListeEcran& l = ecran().liste(list);
  if (row == 0 || row > l.lignes.size()) return false;
  l.courante = row;
  if (auto it = listesTables_.find(list); it != listesTables_.end()) {
    // A line added by `nouvelleLigne` has no table row, so there is nothing to select; the
    // screen's current row has already moved.
    if (row > it->second.lignes.size()) return false;
    it->second.curseur->aller(it->second.lignes[row - 1]);
    return leverAction(list + "_SELECTION");
  }
  return true;
}

bool Fenetre_simple::demanderOnglet(const std::string& tab) {
  // A refused request leaves the current tab as it was; a refusal of the entry label is ignored.
  if (!leverAction(tab)) return false;
  ecran().selectionnerOnglet(tab);
  leverAction(tab + "_ENTREE");
  return true;
}

bool Fenetre_simple::presserBouton(const std::string& button) {
  return leverAction(button);
}

bool Fenetre_simple::nouvelleLigne(const std::string& list) {
  ListeEcran& l = ecran().liste(list);
  // The new line is one empty cell per column and exists on screen only.
  l.lignes.emplace_back(ecran().description().liste(list)->colonnes.size());
  l.courante = l.lignes.size();
  return true;
}

bool Fenetre_simple::supprimerLigne(const std::string& list, size_t row) {
  ListeEcran& l = ecran().liste(list);
  if (row == 0 || row > l.lignes.size()) return false;
  l.lignes.erase(l.lignes.begin() + static_cast<std::ptrdiff_t>(row - 1));
  // Deleting row 2 of 5 with row 5 current leaves 4 rows with row 4 current; deleting the only row
  // leaves 0.
  if (l.courante > l.lignes.size()) l.courante = l.lignes.size();
  return true;
}

void Fenetre_simple::fermer() {
  if (aUnEcran() && ecran().nonEnregistre()) {
    int answer =
        BoiteDialogue("Fermeture", "Les modifications ne sont pas enregistrées. Les abandonner ?",
                      0, {"$1~Oui", "$2~Non"});
    // Only the first button, "Oui", closes; any other answer keeps the window open.
    if (answer != 1) return;
  }
  sortir();
}

void Fenetre_simple::fermerSansEnregistrer() {
  // What this window holds unsaved lives in the session only: forgetting the mark is dropping it.
  if (aUnEcran()) ecran().setNonEnregistre(false);
  fermer();
}

}  // namespace quarvo::host
