/*
 * Implements a document window whose lines are the main table's rows sharing one key value, copied
 * into a memory table and edited there until saved. `executer` reads them through `charger`, which
 * also snapshots each row's texts in `lues_`. `rafraichir` rebuilds `affichees_` and the screen
 * list from the memory table and the `ligne_` buffer. Every action shares the flags `nouvelle_`,
 * `saisie_` and `modifie_`: moving to another line first validates or abandons the buffer, and
 * `valid_doc` runs `sauvegarde` in one transaction that compares memory with `lues_` and with the
 * table as it is now. `lignesDe` must run before `executer`, since `charger` and `rafraichir`
 * dereference what it sets.
 */
#include "host/automate/Gestion_doc.h"

#include <algorithm>
#include <set>

#include "host/session/Session.h"
#include "host/table/Database.h"
#include "host/ui/Ecran.h"

namespace quarvo::host {

namespace {

// The key column of every main table a document works on.
constexpr const char* kCle = "IDENT";

// Any letter other than 'C', 'M' or 'A', including 'V', gives the viewing phrase used in refusal
// messages.
const char* nomFonction(char function) {
  switch (function) {
    case 'C':
      return "la création de lignes";
    case 'M':
      return "la modification de lignes";
    case 'A':
      return "la suppression de lignes";
    default:
      break;
  }
  return "la consultation";
}

}  // namespace

// Binds each base label to its operation, so raising "VALID_DOC", for one, runs `valid_doc` on the
// event.
Gestion_doc::Gestion_doc(Evt* creating) : Fenetre_simple(creating) {
  addBranch("VISUALISATION", [this](Evt* e) { visualisation(e); });
  addBranch("AJOUTER_LIGNE", [this](Evt* e) { ajouter_ligne(e); });
  addBranch("VALID_DOC", [this](Evt* e) { valid_doc(e); });
  addBranch("ABAND_DOC", [this](Evt* e) { aband_doc(e); });
  addBranch("REDEMARRE", [this](Evt* e) { redemarre(e); });
  addBranch("CTRL_DEBUT_MODIF", [this](Evt* e) { ctrl_debut_modif(e); });
  addBranch("SAUVEGARDE", [this](Evt* e) { sauvegarde(e); });
}

Gestion_doc::~Gestion_doc() = default;

// The memory table's name is built from `nomTable()` at this call, and `ligne_` is created here;
// `executer`, `rafraichir` and every line operation dereference `ligne_`, so this call must come
// first.
void Gestion_doc::lignesDe(const std::string& column, Field& value, const std::string& liste) {
  colonneCle_ = column;
  valeurCle_ = &value;
  liste_ = liste;
  memoire_ = "MEM:" + nomTable();
  ligne_ = std::make_unique<Table>(this, nomBase(), memoire_, "LIGNE_COURANTE");
}

// A case-sensitive substring search, so lower-case line rights never grant a function: with "VCm",
// 'C' is permitted and 'M' is not.
bool Gestion_doc::permis(char function) const {
  return droits_.find(function) != std::string::npos;
}

bool Gestion_doc::ligneAffichee(Table&) {
  return true;
}

// Any raised label may end the automaton, so `termine()` is checked before each stage. `charger`
// runs between "DEBUT_TRI" and "DEBUT", so "DEBUT" handlers already see the lines in memory; a
// null `evt` becomes an empty local parameter.
void Gestion_doc::executer(Evt* evt) {
  EvtParamVal none;
  Evt* e = evt != nullptr ? evt : &none;
  for (const char* label : {"INIT", "DEBUT_TRI"}) {
    if (termine()) return;
    raise(label, e);
  }
  if (termine()) return;
  charger();
  raise("DEBUT", e);
  if (termine()) return;
  // `montrerPremiereLigne` reads `affichees_`, which only `rafraichir` fills, so this refresh must
  // come before it.
  rafraichir();
  // A document without lines starts a new one, as the runtime does, when lines may be made.
  if (!montrerPremiereLigne() && permis('C')) creerLigne();
  // Shows the line made current, or the new line's buffer, chosen just above.
  rafraichir();
}

// Decides from `affichees_` as the last `rafraichir` left it.
bool Gestion_doc::montrerPremiereLigne() {
  if (!affichees_.empty()) {
    devenirCourante(0);
    return true;
  }
  EvtParamVal vide;
  raise("DEBUT_FICHE_VIDE", &vide);
  EvtParamVal liste;
  raise("LST_LISTE_VIDE", &liste);
  return false;
}

// The save compares these texts, so two values with the same text count as unchanged.
std::vector<std::string> Gestion_doc::valeursDe(Table& t) {
  std::vector<std::string> valeurs;
  valeurs.reserve(colonnes_.size());
  for (const auto& c : colonnes_) valeurs.push_back(t.valeur(c).toChaine());
  return valeurs;
}

// Empties the memory table first, so each later call (`aband_doc`, `redemarre`, after a save)
// replaces the lines instead of adding to them. It then resets every edit flag and puts the screen
// back in "V".
void Gestion_doc::charger() {
  Table memoire(this, nomBase(), memoire_, "CHARGEMENT");
  memoire.supprimerTout();
  lues_.clear();
  Table source(this, nomBase(), nomTable(), "ORIGINE_DOCUMENT");
  source.effacerCriteres();
  // The key value is taken now; changing the field later has no effect until the next `charger`.
  source.ajouterCritere(colonneCle_, '=', valeurCle_->value());
  const auto& columns = source.store().schema().columns();
  colonnes_.clear();
  for (const auto& c : columns) colonnes_.push_back(c.name);
  while (source.lire(1) == 0) {
    memoire.preparer();
    for (const auto& c : columns) memoire.ecrire(c.name, source.valeur(c.name));
    memoire.inserer();
    // Keyed by the IDENT text: when two rows share an IDENT, only the last one read stays in
    // `lues_`.
    lues_[source.valeur(kCle).toChaine()] = valeursDe(source);
  }
  nouvelle_ = false;
  saisie_ = false;
  modifie_ = false;
  courante_ = 0;
  ecran().setMode("V");
  ecran().setNonEnregistre(false);
}

// Rebuilds `affichees_` from scratch. When the screen has no list named `liste_`, it returns after
// that, and the mode and unsaved indicator are not updated.
void Gestion_doc::rafraichir() {
  affichees_.clear();
  Table scan(this, nomBase(), memoire_, "AFFICHAGE");
  scan.effacerCriteres();
  scan.ouvrir();
  while (scan.lire(1) == 0) {
    if (ligneAffichee(scan)) affichees_.push_back(scan.courantId());
  }
  const DescListe* d = ecran().description().liste(liste_);
  if (d == nullptr) return;
  ListeEcran& l = ecran().liste(liste_);
  l.lignes.clear();
  l.courante = 0;
  // 0 while a new line is entered, so no existing row is marked current; `l.courante` is 1-based,
  // and 0 means none.
  RowId courant = nouvelle_ ? 0 : ligne_->courantId();
  auto cellules = [&d](Table& t) {
    std::vector<std::string> cells;
    for (const auto& c : d->colonnes) {
      cells.push_back(c.colonne.empty() ? std::string() : t.valeur(c.colonne).toChaine());
    }
    return cells;
  };
  for (size_t i = 0; i < affichees_.size(); ++i) {
    // The line being changed shows what was typed, not what the memory table still holds.
    if (saisie_ && affichees_[i] == courant) {
      l.lignes.push_back(cellules(*ligne_));
    } else {
      scan.aller(affichees_[i]);
      l.lignes.push_back(cellules(scan));
    }
    // For example, when the current line is the third row shown, `l.courante` becomes 3.
    if (affichees_[i] == courant) l.courante = i + 1;
  }
  // The new line is an extra last row: with 4 lines shown it is row 5, which is why the other
  // methods test `row == affichees_.size() + 1`.
  if (nouvelle_) {
    l.lignes.push_back(cellules(*ligne_));
    l.courante = l.lignes.size();
  }
  // Stays 0 while a new line is entered, so "SUPPR" and `entrerModification` refuse then.
  courante_ = nouvelle_ ? 0 : l.courante;
  ecran().setMode(std::string(1, mode()));
  ecran().setNonEnregistre(modifie_ || enSaisie());
}

// An index past the shown lines is ignored. Moving the cursor loads that row into the buffer
// before the line events are raised.
void Gestion_doc::devenirCourante(size_t index) {
  if (index >= affichees_.size()) return;
  ligne_->aller(affichees_[index]);
  courante_ = index + 1;
  EvtParamVal e;
  raise("DEBUT_LIGNE", &e);  // a refusal here only keeps the person on the line
  EvtParamVal f;
  raise("AFFICHER_LIGNE", &f);
}

// An answer from "DIALOGUE" counts only from 1 to the number of buttons: 0 (left untouched) or 4
// with three buttons falls through to the dialog box.
int Gestion_doc::demander(const std::string& type, const std::string& text,
                          const std::vector<std::string>& buttons) {
  Field reponse("REPONSE", "", "", 4, Kind::Entier, Valeur::entier(0), this);
  EvtParamRef e{val(type), ref(reponse)};
  if (hasBranch("DIALOGUE")) raise("DIALOGUE", &e);
  if (reponse.entier() >= 1 && static_cast<size_t>(reponse.entier()) <= buttons.size()) {
    return static_cast<int>(reponse.entier());
  }
  return BoiteDialogue("Question", text, 0, buttons);
}

// A new line needs a non-empty IDENT and a successful insert; on failure it stays in creation with
// its buffer kept. Success sets `modifie_`, so the document counts as changed until it is saved.
bool Gestion_doc::validerLigne() {
  if (!enSaisie()) return true;
  if (!leverAction("VALIDATION")) return false;
  if (termine()) return false;
  bool creation = nouvelle_;
  if (creation) {
    // The key is required because the save matches memory lines to `lues_` by IDENT.
    if (ligne_->valeur(kCle).toChaine().empty() || ligne_->inserer() != 0) {
      BoiteDialogue("Attention", "La ligne n'a pas pu être ajoutée au document.", 0, {"$1~OK"});
      return false;
    }
    nouvelle_ = false;
  } else {
    ligne_->modifier();
  }
  saisie_ = false;
  modifie_ = true;
  EvtParamVal e;
  raise(creation ? "FIN_CREATION" : "FIN_MODIFICATION", &e);
  rafraichir();
  return true;
}

// For a changed line, moving the cursor back onto its own row reloads the buffer from the memory
// table, which drops the typed values.
void Gestion_doc::abandonnerLigne() {
  if (nouvelle_) {
    nouvelle_ = false;
    // Back on the line that was current before the new one was started.
    if (avantCreation_ != 0) ligne_->aller(avantCreation_);
  } else if (saisie_ && ligne_->courantId() != 0) {
    ligne_->aller(ligne_->courantId());
  }
  saisie_ = false;
  rafraichir();
  // Back on a line as it was: the document shows it again (and what may be done on it).
  if (ligne_->courantId() != 0) {
    EvtParamVal e;
    raise("DEBUT_LIGNE", &e);
    EvtParamVal f;
    raise("AFFICHER_LIGNE", &f);
  }
}

void Gestion_doc::visualisation(Evt*) {
  abandonnerLigne();
  EvtParamVal e;
  raise("DEBUT_VISUALISATION", &e);
}

// Returns true at once while already entering, without checking again. `saisie_` is set before the
// events, so handlers see mode "M"; a refusal reloads the line through `abandonnerLigne`.
bool Gestion_doc::entrerModification(bool personne) {
  if (enSaisie()) return true;
  if (courante_ == 0 || ligne_->courantId() == 0) return false;
  if (!permis('M')) {
    BoiteDialogue("Attention", std::string("Ce document ne permet pas ") + nomFonction('M') + ".",
                  0, {"$1~OK"});
    return false;
  }
  // Only a person's action is governed by the screen's "MODIFICATION" control, and only when the
  // screen has one.
  if (personne && ecran().trouver("MODIFICATION") != nullptr &&
      !ecran().accessible("MODIFICATION")) {
    BoiteDialogue("Attention", "Cette ligne ne peut pas être modifiée.", 0, {"$1~OK"});
    return false;
  }
  saisie_ = true;
  if (!leverAction("DEBUT_MODIFICATION") || !leverAction("MODIFICATION")) {
    abandonnerLigne();
    return false;
  }
  rafraichir();
  return true;
}

// The line being entered is validated first, so a refused validation keeps the person on it.
// `avantCreation_` lets an abandon return to the line that was current before.
bool Gestion_doc::creerLigne() {
  if (!permis('C')) {
    BoiteDialogue("Attention", std::string("Ce document ne permet pas ") + nomFonction('C') + ".",
                  0, {"$1~OK"});
    return false;
  }
  if (!validerLigne()) return false;
  avantCreation_ = ligne_->courantId();
  nouvelle_ = true;
  ligne_->preparer();
  // When a "DEBUT_CREATION" handler has already cleared `nouvelle_`, as `ajouter_ligne` does,
  // "CREATION" is not raised.
  if (!leverAction("DEBUT_CREATION") || (nouvelle_ && !leverAction("CREATION"))) {
    abandonnerLigne();
    return false;
  }
  rafraichir();
  return true;
}

// `row` is the 1-based screen row. Choosing the row already being changed keeps its typed values
// instead of validating them.
bool Gestion_doc::choisirLigne(size_t row) {
  if (nouvelle_ && row == affichees_.size() + 1) return true;  // the line being entered
  if (row == 0 || row > affichees_.size()) return false;
  RowId voulue = affichees_[row - 1];
  if (saisie_ && ligne_->courantId() == voulue) return true;
  if (!validerLigne()) return false;
  // Validation may have rebuilt `affichees_`, so the wanted row is found again by id; it returns
  // false when that row is no longer shown.
  auto it = std::find(affichees_.begin(), affichees_.end(), voulue);
  if (it == affichees_.end()) return false;
  devenirCourante(static_cast<size_t>(it - affichees_.begin()));
  rafraichir();
  return true;
}

// An existing row is chosen and put into modification first, while the new-line row takes the text
// directly. A screen column with no table column only raises its label.
bool Gestion_doc::saisirCellule(const std::string& list, size_t row, const std::string& column,
                                const std::string& text) {
  if (list != liste_) return Fenetre_simple::saisirCellule(list, row, column, text);
  const DescListe* d = ecran().description().liste(list);
  const DescColonne* colonne = nullptr;
  for (const auto& c : d->colonnes) {
    if (c.nom == column) colonne = &c;
  }
  if (colonne == nullptr) return false;
  bool nouvelleLigne = nouvelle_ && row == affichees_.size() + 1;
  if (!nouvelleLigne) {
    if (!choisirLigne(row) || !entrerModification(true)) return false;
  }
  Valeur ancienne;
  if (!colonne->colonne.empty()) {
    ancienne = ligne_->valeur(colonne->colonne);
    ligne_->ecrire(colonne->colonne, Valeur::chaine(text));
  }
  // The column's label is raised as an action; when it refuses, the previous value is put back,
  // unless the handler has already left entry mode.
  bool accepte = leverAction(column);
  if (!accepte && !colonne->colonne.empty() && enSaisie()) {
    ligne_->ecrire(colonne->colonne, ancienne);
  }
  if (!termine()) rafraichir();
  return accepte;
}

bool Gestion_doc::selectionnerLigne(const std::string& list, size_t row) {
  if (list != liste_) return Fenetre_simple::selectionnerLigne(list, row);
  return choisirLigne(row);
}

bool Gestion_doc::nouvelleLigne(const std::string& list) {
  if (list != liste_) return Fenetre_simple::nouvelleLigne(list);
  return creerLigne();
}

// Deleting the new-line row only abandons it and needs no 'A' right. For any other row, choosing
// it validates the current entry before the "SUPPR" control is checked.
bool Gestion_doc::supprimerLigne(const std::string& list, size_t row) {
  if (list != liste_) return Fenetre_simple::supprimerLigne(list, row);
  if (nouvelle_ && row == affichees_.size() + 1) {
    abandonnerLigne();
    return true;
  }
  if (!permis('A')) {
    BoiteDialogue("Attention", std::string("Ce document ne permet pas ") + nomFonction('A') + ".",
                  0, {"$1~OK"});
    return false;
  }
  if (!choisirLigne(row)) return false;
  if (ecran().trouver("SUPPR") != nullptr && !ecran().accessible("SUPPR")) {
    BoiteDialogue("Attention", "Cette ligne ne peut pas être supprimée.", 0, {"$1~OK"});
    return false;
  }
  if (!leverAction("AVANT_SUPPRESSION")) return false;
  // Recorded before the delete, while the buffer still holds the line.
  supprime_ = ligne_->valeur(kCle).toChaine();
  ligne_->supprimer();
  modifie_ = true;
  EvtParamVal e;
  raise("APRES_SUPPRESSION", &e);
  // This refresh drops the deleted row from `affichees_` before `devenirCourante(0)` indexes it;
  // the second refresh shows the new current line.
  rafraichir();
  if (!affichees_.empty()) devenirCourante(0);
  rafraichir();
  return true;
}

// "SUPPR" passes `courante_`, the 1-based list row that `supprimerLigne` expects. "B_ABAND_LIGNE"
// is always accepted.
bool Gestion_doc::presserBouton(const std::string& button) {
  bool accepte = true;
  if (button == "MODIFICATION") {
    accepte = entrerModification(true);
  } else if (button == "SUPPR") {
    accepte = courante_ != 0 && supprimerLigne(liste_, courante_);
  } else if (button == "B_VALID_LIGNE") {
    accepte = validerLigne();
  } else if (button == "B_ABAND_LIGNE") {
    abandonnerLigne();
  } else {
    accepte = Fenetre_simple::presserBouton(button);
  }
  if (!termine()) rafraichir();
  return accepte;
}

void Gestion_doc::ctrl_debut_modif(Evt*) {
  if (!enSaisie() && courante_ != 0) entrerModification(false);
}

// Does nothing when the key is empty or the insert fails, and raises neither "VALIDATION" nor
// "FIN_CREATION", unlike `validerLigne`.
void Gestion_doc::ajouter_ligne(Evt*) {
  // The buffer filled by the handler becomes a new line of the document.
  if (ligne_->valeur(kCle).toChaine().empty() || ligne_->inserer() != 0) return;
  nouvelle_ = false;
  saisie_ = false;
  modifie_ = true;
  rafraichir();
}

void Gestion_doc::valid_doc(Evt* evt) {
  if (!validerLigne()) {
    rejeter(evt);
    return;
  }
  // Remembered by IDENT so that the same line can be made current again after `charger` refills
  // the memory table.
  std::string courant = ligne_->courantId() != 0 ? ligne_->valeur(kCle).toChaine() : "";
  bool refusee = false;
  // Taken at once, so that one writer decides at a time from the table as it is now. Undone by
  // a conflict with another writer, the save runs again from its start, which reads the table
  // again.
  auto conflit = reprendreSiConflit([&] {
    conflits_.clear();
    Transaction tx(session().db());
    EvtParamVal e;
    raise("SAUVEGARDE", &e);
    // Any conflict phrase, a rejection, or an error set on the event refuses the save, and the
    // transaction is then left uncommitted.
    refusee = !conflits_.empty() || rejete() || e.erreur() != 0;
    if (!refusee) tx.commit();
  });
  // Only the first line of the conflict's message is shown.
  if (conflit) {
    BoiteDialogue("Attention",
                  "Enregistrement refusé : d'autres traitements écrivaient les mêmes lignes au "
                  "même moment (" +
                      conflit->substr(0, conflit->find('\n')) +
                      "). Rien n'a été enregistré ; le document garde vos modifications, "
                      "enregistrez-les à nouveau.",
                  0, {"$1~OK"});
    rafraichir();
    rejeter(evt);
    return;
  }
  // Refused by a handler or an error: the event is rejected, with no message from the base.
  if (refusee && conflits_.empty()) {
    rejeter(evt);
    return;
  }
  if (!conflits_.empty()) {
    // Nothing was written: the person's changes stay on the screen, to save again once the
    // conflicting lines are dealt with, or to abandon.
    std::string texte =
        "Enregistrement refusé, les lignes ont changé depuis la lecture du document :";
    for (size_t i = 0; i < conflits_.size(); ++i) texte += (i == 0 ? " " : " ; ") + conflits_[i];
    texte +=
        ". Rien n'a été enregistré ; le document garde vos modifications, abandonnez-les pour "
        "relire les lignes telles qu'elles sont.";
    BoiteDialogue("Attention", texte, 0, {"$1~OK"});
    rafraichir();
    rejeter(evt);
    return;
  }
  // What the database now holds, with what its own rules computed.
  charger();
  rafraichir();
  // When the remembered line is no longer shown, or none was current, the first line shown becomes
  // current.
  auto it = affichees_.begin();
  Table t(this, nomBase(), memoire_, "RETOUR");
  for (; it != affichees_.end(); ++it) {
    t.aller(*it);
    if (t.valeur(kCle).toChaine() == courant) break;
  }
  if (it != affichees_.end()) {
    devenirCourante(static_cast<size_t>(it - affichees_.begin()));
  } else {
    montrerPremiereLigne();
  }
  rafraichir();
}

std::string Gestion_doc::controlerAjout(Table&) {
  return {};
}

std::string Gestion_doc::nommerLigne(Table& ligne) {
  return "la ligne " + ligne.valeur(kCle).toChaine();
}

// Memory lines are sorted by comparing them with `lues_`: missing there means added, different
// texts mean changed, and keys absent from memory mean deleted. Deletions come first, then
// changes, then additions. Conflicts are collected instead of thrown, so one message can name
// every line, while a failed insert throws.
void Gestion_doc::sauvegarde(Evt* evt) {
  conflits_.clear();
  supprimeesEnBase_.clear();
  Table memoire(this, nomBase(), memoire_, "SAUVEGARDE_MEM");
  Table ecriture(this, nomBase(), nomTable(), "SAUVEGARDE_ECRITURE");
  ecriture.verrouiller('E');
  const auto& columns = ecriture.store().schema().columns();
  // The table's line `ident` as the document read it, or what happened to it since.
  auto telleQueLue = [&](const std::string& ident, const std::vector<std::string>& lue) {
    // `chercher` leaves `ecriture` on the found row, and the `supprimer` or `modifier` that
    // follows acts on it, so this check must run right before each write.
    if (ecriture.chercher(3, kCle, '=', Valeur::chaine(ident)) != 0) {
      return std::string("a été retirée par un autre utilisateur ou traitement");
    }
    if (valeursDe(ecriture) != lue) {
      return std::string("a été modifiée par un autre utilisateur ou traitement");
    }
    return std::string();
  };

  // What the person did, line by line: kept as read, changed, added; the rest was deleted.
  std::set<std::string> gardees;
  std::vector<RowId> changees;
  std::vector<RowId> ajoutees;
  memoire.effacerCriteres();
  memoire.ouvrir();
  while (memoire.lire(1) == 0) {
    std::string ident = memoire.valeur(kCle).toChaine();
    gardees.insert(ident);
    auto lue = lues_.find(ident);
    if (lue == lues_.end()) {
      ajoutees.push_back(memoire.courantId());
    } else if (valeursDe(memoire) != lue->second) {
      changees.push_back(memoire.courantId());
    }
  }

  for (const auto& [ident, lue] : lues_) {
    if (gardees.count(ident) != 0) continue;
    std::string conflit = telleQueLue(ident, lue);
    if (!conflit.empty()) {
      // Named as the document read it: the line is no longer in memory.
      Table nom(this, nomBase(), memoire_, "SAUVEGARDE_NOM");
      nom.preparer();
      // A temporary buffer is filled from the snapshot's texts, by column position, so that
      // `nommerLigne` can name a line that is no longer in memory.
      for (size_t i = 0; i < columns.size() && i < lue.size(); ++i) {
        nom.ecrire(columns[i].name, Valeur::chaine(lue[i]));
      }
      conflits_.push_back(nommerLigne(nom) + ", supprimée ici, " + conflit);
      continue;
    }
    ecriture.supprimer();
    supprimeesEnBase_.push_back(ident);
  }
  for (RowId id : changees) {
    memoire.aller(id);
    std::string ident = memoire.valeur(kCle).toChaine();
    std::string conflit = telleQueLue(ident, lues_[ident]);
    if (!conflit.empty()) {
      conflits_.push_back(nommerLigne(memoire) + ", modifiée ici, " + conflit);
      continue;
    }
    for (const auto& c : columns) {
      const Valeur& v = memoire.valeur(c.name);
      // Rewrites only the columns whose text differs from the row just checked.
      if (v.toChaine() != ecriture.valeur(c.name).toChaine()) ecriture.ecrire(c.name, v);
    }
    ecriture.modifier();
  }
  for (RowId id : ajoutees) {
    memoire.aller(id);
    // `controlerAjout` may move the memory cursor, so it is put back on the added row before the
    // line is named or copied.
    std::string obstacle = controlerAjout(memoire);
    memoire.aller(id);
    if (!obstacle.empty()) {
      conflits_.push_back(nommerLigne(memoire) + " " + obstacle);
      continue;
    }
    std::string ident = memoire.valeur(kCle).toChaine();
    ecriture.preparer();
    for (const auto& c : columns) ecriture.ecrire(c.name, memoire.valeur(c.name));
    if (ecriture.inserer() != 0) {
      throw UException("the line " + ident + " could not be written to " + nomTable());
    }
  }
  // Writes already made in this run stay uncommitted, because `valid_doc` does not commit while
  // `conflits_` holds anything; the list of deleted keys is cleared to match.
  if (!conflits_.empty()) {
    supprimeesEnBase_.clear();
    rejeter(evt);
  }
}

// Reloads from the database, dropping every change held in memory, then shows the first line
// again.
void Gestion_doc::aband_doc(Evt*) {
  abandonnerLigne();
  charger();
  rafraichir();
  montrerPremiereLigne();
  rafraichir();
}

void Gestion_doc::redemarre(Evt* evt) {
  // `quitter` compares this counter to tell when an "AVANT_SORTIE" handler restarted the document.
  ++redemarrages_;
  abandonnerLigne();
  charger();
  EvtParamVal none;
  raise("DEBUT", evt != nullptr ? evt : &none);
  rafraichir();
  montrerPremiereLigne();
  rafraichir();
}

void Gestion_doc::fermer() {
  quitter();
}

// Abandoning the line and clearing `modifie_` makes `quitter` skip the question.
void Gestion_doc::fermerSansEnregistrer() {
  abandonnerLigne();
  modifie_ = false;
  rafraichir();
  quitter();
}

// Answer 1 saves through "VALID_DOC" and stays if changes remain; 2 drops them; anything else,
// such as 3, keeps the document open. A rejected or failed "AVANT_SORTIE" restarts the document
// instead of leaving.
bool Gestion_doc::quitter() {
  if (enSaisie() || modifie_) {
    int r = demander("VOULEZ_VOUS_SAUVER", "Enregistrer les modifications du document ?",
                     {"$1~Oui", "$2~Non", "$3~Annuler"});
    if (r == 1) {
      EvtParamVal e;
      raise("VALID_DOC", &e);
      if (modifie_ || enSaisie()) return false;  // the save was refused: stay
    } else if (r == 2) {
      abandonnerLigne();
      modifie_ = false;
    } else {
      return false;
    }
  }
  EvtParamVal e;
  int redemarrages = redemarrages_;
  raise("AVANT_SORTIE", &e);
  if (termine()) return true;
  if (redemarrages_ != redemarrages) return false;  // restarted by the handler: it stays
  if (rejete() || e.erreur() != 0) {
    redemarre(nullptr);
    return false;
  }
  sortir();
  return true;
}

}  // namespace quarvo::host
