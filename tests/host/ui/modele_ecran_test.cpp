// The screen model as every driver uses it: actions played on a window, checked against its
// description, running its handlers; dialogs, modal windows and closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "host/automate/Fenetre_simple.h"
#include "host/automate/Registry.h"
#include "host/table/Database.h"
#include "host/table/Table.h"
#include "host/ui/Ecran.h"
#include "host/ui/ModeleEcran.h"
#include "support/Ecrans.h"
#include "support/TestSession.h"

namespace quarvo::host {
namespace {

namespace fs = std::filesystem;

// A window with one control of each kind. Its handlers say what they saw in "VJOURNAL".
class Essai : public Fenetre_simple {
 public:
  // VNOMBRE starts at 7 and VCHOIX at "A", as the tests read them before any action.
  explicit Essai(Evt* evt)
      : Fenetre_simple(evt),
        vdate_(date("VDATE")),
        vnombre_(entier("VNOMBRE", "", 7)),
        vtexte_(chaine("VTEXTE")),
        vchoix_(chaine("VCHOIX", "", "A")),
        vp2_(chaine("VP2")),
        vcache_(chaine("VCACHE")),
        vjournal_(chaine("VJOURNAL")),
        vnote_(chaine("VNOTE")) {
    // Ties the window to screens/ESSAI.json, the description every action is checked against.
    nomEcran("ESSAI");
    addBranch("VTEXTE", [this](Evt* e) {
      if (vtexte_.text() == "non") {
        // With one button this box leaves no question waiting: its text comes back as the refusal
        // and again as a message, and the test sees no dialog.
        BoiteDialogue("Attention", "Le texte « non » est refusé.", 0, {"$1~OK"});
        // Moving the focus here is why the refusal is reported on VNOMBRE, not on VTEXTE.
        controler("VNOMBRE");
        rejeter(e);
      }
    });
    // The answer is the number of the button chosen: "answer Non" logs "OK=2".
    addBranch("OK", [this](Evt*) {
      int answer = BoiteDialogue("Question", "Continuer ?", 0, {"$1~Oui", "$2~Non"});
      journal("OK=" + std::to_string(answer));
    });
    addBranch("ENFANT", [this](Evt*) {
      EvtParamRef params{ref(vtexte_)};
      // The call returns only when the child window has ended, so VTEXTE already holds what the
      // child wrote into parameter 1.
      appelerModule("", "TEST", "TEST-ENFANT", &params);
      // The child has ended when the call returns: what it wrote is here.
      journal("après enfant VTEXTE=" + vtexte_.text());
    });
    addBranch("LANCER", [this](Evt*) {
      EvtParamRef params{ref(vtexte_)};
      // Returns while the child is still open: "lancé" is logged at once, and "réactivée" only
      // when the child ends.
      lancerModule("", "TEST", "TEST-ENFANT", &params);
      journal("lancé");
    });
    // Told once when it opens, then again each time a window it launched has ended.
    addBranch("DEBUT_ACTIVATION", [this](Evt*) {
      // The first activation, when the window opens, only sets the flag; each later one is logged.
      if (active_) journal("réactivée");
      active_ = true;
    });
    addBranch("ECRIRE", [this](Evt*) {
      // The question is asked with the transaction open; the model refuses this as a run error,
      // commit is never reached, and the insert is rolled back.
      Transaction tx(session().db());
      Table t(this, "VOVOVA", "AFPARA", "ESSAI");
      t.preparer();
      t.ecrire("CODE", Valeur::chaine("ESSAI_ECRIT"));
      t.inserer();
      BoiteDialogue("Question", "Enregistrer ?", 0, {"$1~Oui", "$2~Non"});
      tx.commit();
    });
    // Logs the path given as the answer, unchanged.
    addBranch("FICHIER", [this](Evt*) { journal("fichier=" + BoiteOuvrirFichier("*.txt")); });
    addBranch("CHOIX", [this](Evt*) {
      // The item is numbered from 1 ("answer Vert" logs "choix=2"); no item logs "aucun".
      auto item = session().ui().choisir("Couleur", {"Rouge", "Vert"});
      journal("choix=" + (item ? std::to_string(*item) : std::string("aucun")));
    });
    // VINCONNU is not on the screen: the model reports "has no control VINCONNU" as a run error.
    addBranch("MAL", [this](Evt*) { interdire("VINCONNU"); });
    // Gives the text-file field a path; the field then shows that file's text, never the path.
    addBranch("NOTE", [this](Evt*) { vnote_.set((session().dataDir() / "note.txt").string()); });
    addBranch("P2", [this](Evt* e) {
      // Runs on "tab P2": refusing while VCHOIX is "A" keeps the window on tab P1.
      if (vchoix_.text() == "A") rejeter(e);
    });
    // Runs only once the tab change to P2 is accepted.
    addBranch("P2_ENTREE", [this](Evt*) { journal("entrée P2"); });
    // These handlers exist only to show that hidden controls never run them.
    addBranch("CACHE", [this](Evt*) { journal("CACHE"); });
    addBranch("VCACHE", [this](Evt*) { journal("VCACHE=" + vcache_.text()); });
    // Hides the list's column C1, after which its cells refuse typed values.
    addBranch("MASQUER", [this](Evt*) { cacher("C1"); });
    addBranch("C1", [this](Evt*) {
      const auto& l = ecran().liste("LST");
      // courante counts from 1, hence courante - 1 as the row index: after "cell LST 2 C1 deux"
      // this logs "C1 ligne 2=deux".
      journal("C1 ligne " + std::to_string(l.courante) + "=" + l.lignes[l.courante - 1][0]);
    });
  }

  bool saisirChamp(Field& field, const Valeur& value,
                   const std::vector<std::string>& labels) override {
    // Only a value the base class accepts marks the screen unsaved, which is what makes "close"
    // ask before closing.
    bool ok = Fenetre_simple::saisirChamp(field, value, labels);
    if (ok) ecran().setNonEnregistre(true);
    return ok;
  }

 private:
  void journal(const std::string& text) {
    // Joins entries with "; ", e.g. "OK=2; fichier=/tmp/pièces.txt; choix=2".
    vjournal_.set(vjournal_.text().empty() ? text : vjournal_.text() + "; " + text);
  }
  Field& vdate_;
  Field& vnombre_;
  Field& vtexte_;
  Field& vchoix_;
  Field& vp2_;
  Field& vcache_;
  Field& vjournal_;
  Field& vnote_;
  // False until the first DEBUT_ACTIVATION.
  bool active_ = false;
};

// The window another opens: its result goes back through the parameter it was given.
class Enfant : public Fenetre_simple {
 public:
  explicit Enfant(Evt* evt) : Fenetre_simple(evt), vresultat_(chaine("VRESULTAT")) {
    nomEcran("ENFANT");
    // VRESULTAT is bound to the caller's parameter 1, the reference to its VTEXTE, so the caller
    // reads what was typed here once this window ends.
    lierParametres(evt, {{&vresultat_, 1}});
    // Ends the window; the model's stack of windows drops back to the caller.
    addBranch("FIN", [this](Evt*) { sortir(); });
  }

 private:
  Field& vresultat_;
};

// Registers both windows under the names the model and appelerModule/lancerModule open them by.
const Module kEssai("", "TEST-ESSAI", &fabriquer<Essai>, false, "");
const Module kEnfant("", "TEST-ENFANT", &fabriquer<Enfant>, false, "");

// VP2 is on tab P2, VCACHE and CACHE are hidden, INACTIF is disabled, VJOURNAL cannot be typed
// into, VNOTE shows a text file, and list LST has an amount column C2; each test relies on one of
// these.
constexpr const char* kEcranEssai = R"({
  "screen": "ESSAI", "title": "Essai", "tab_control": "ONGLET",
  "tabs": [{"name": "P1", "label": "Un"}, {"name": "P2", "label": "Deux"}],
  "fields": [
    {"name": "VDATE", "label": "Date", "kind": "date"},
    {"name": "VNOMBRE", "label": "Nombre", "kind": "integer"},
    {"name": "VTEXTE", "label": "Texte"},
    {"name": "VCHOIX", "label": "Choix", "kind": "choice",
     "values": [{"value": "A", "label": "Premier"}, {"value": "B", "label": "Second"}]},
    {"name": "VP2", "label": "Sur P2", "tab": "P2"},
    {"name": "VCACHE", "label": "Caché", "visible": false},
    {"name": "VJOURNAL", "editable": false},
    {"name": "VNOTE", "label": "Note", "kind": "textfile"}
  ],
  "buttons": [{"name": "OK", "label": "OK"}, {"name": "INACTIF", "enabled": false},
              {"name": "ENFANT"}, {"name": "LANCER"}, {"name": "ECRIRE"}, {"name": "FICHIER"},
              {"name": "CHOIX"}, {"name": "MAL"}, {"name": "CACHE", "visible": false},
              {"name": "MASQUER"}, {"name": "NOTE"}],
  "lists": [{"name": "LST", "columns": [{"name": "C1", "header": "Un", "editable": true},
                                       {"name": "C2", "header": "Deux", "kind": "amount",
                                        "editable": true}]}]
})";

constexpr const char* kEcranEnfant = R"({
  "screen": "ENFANT", "title": "Enfant",
  "fields": [{"name": "VRESULTAT", "label": "Résultat"}],
  "buttons": [{"name": "FIN", "label": "Fin"}]
})";

class ModeleEcranTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both screen files are written and the data directory set before the model is made, so the
    // model and the NOTE handler both use this directory.
    dir_ = t_.dir() / "donnees";
    fs::create_directories(dir_ / "screens");
    std::ofstream(dir_ / "screens" / "ESSAI.json") << kEcranEssai;
    std::ofstream(dir_ / "screens" / "ENFANT.json") << kEcranEnfant;
    t_.session().setDataDir(dir_);
    modele_ = std::make_unique<ModeleEcran>(t_.session());
    // Each test starts with ESSAI open and nothing else.
    ASSERT_EQ(modele_->ouvrir("TEST-ESSAI"), ModeleEcran::Ouverture::Ouverte);
  }

  // Plays one script line; the answer is "ok" or "refused on X: ...", with " | dialog ..." added
  // while a question waits, as the expectations show.
  std::string jouer(const std::string& line) { return test::jouer(*modele_, line); }
  std::string champ(const std::string& name) const { return test::champ(*modele_, name); }
  // Screens of the open windows, outermost first; the last one is the active window.
  std::vector<std::string> pile() const {
    std::vector<std::string> out;
    for (const auto& w : modele_->etat().fenetres) out.push_back(w.ecran);
    return out;
  }

  test::TestSession t_{true};
  fs::path dir_;
  std::unique_ptr<ModeleEcran> modele_;
};

TEST_F(ModeleEcranTest, TypedValuesAreConvertedCheckedAndRefusedWithoutChange) {
  EXPECT_EQ(jouer("set VDATE 15/03/2026"), "ok");
  EXPECT_EQ(jouer("set VDATE 32/13/2026"),
            "refused on VDATE: VDATE : « 32/13/2026 » n'est pas une date (jj/mm/aaaa).");
  EXPECT_EQ(champ("VDATE"), "15/03/2026");
  EXPECT_EQ(jouer("set VNOMBRE 12x"),
            "refused on VNOMBRE: VNOMBRE : « 12x » n'est pas un nombre entier.");
  EXPECT_EQ(champ("VNOMBRE"), "7");
  // A choice takes one of its values, or a value's label.
  EXPECT_EQ(jouer("set VCHOIX C"),
            "refused on VCHOIX: VCHOIX : « C » n'est pas une valeur permise (A, B).");
  // A value's label is taken and stored as the value: "Second" becomes "B".
  EXPECT_EQ(jouer("set VCHOIX Second"), "ok");
  EXPECT_EQ(champ("VCHOIX"), "B");
  // Controls a person cannot act on.
  EXPECT_EQ(jouer("press INACTIF"), "refused on INACTIF: INACTIF est inactif.");
  EXPECT_EQ(jouer("set VJOURNAL x"), "refused on VJOURNAL: VJOURNAL ne se saisit pas.");
  EXPECT_EQ(jouer("set VP2 x"), "refused on VP2: VP2 est sur l'onglet P2.");
  EXPECT_EQ(jouer("press ABSENT"), "refused on ABSENT: L'écran ESSAI n'a pas de bouton ABSENT.");
  // The handler's own refusal: the value typed is undone, the focus and message say why.
  EXPECT_EQ(jouer("set VTEXTE oui"), "ok");
  EXPECT_EQ(jouer("set VTEXTE non"),
            "refused on VNOMBRE: Le texte « non » est refusé. | "
            "Le texte « non » est refusé.");
  // The handler refused "non", so the earlier "oui" is restored.
  EXPECT_EQ(champ("VTEXTE"), "oui");
  EXPECT_EQ(modele_->etat().fenetres.back().focus, "VNOMBRE");
  // The next accepted action clears the refusal.
  EXPECT_EQ(jouer("set VNOMBRE 8"), "ok");
  EXPECT_FALSE(modele_->etat().refus);
}

TEST_F(ModeleEcranTest, HiddenControlsTakeNoActionThoughEnabled) {
  // Out of a person's sight, so out of a script's reach: nothing runs, nothing changes.
  EXPECT_EQ(jouer("press CACHE"), "refused on CACHE: CACHE est caché.");
  EXPECT_EQ(jouer("set VCACHE x"), "refused on VCACHE: VCACHE est caché.");
  EXPECT_EQ(champ("VCACHE"), "");
  // A column the window hides.
  EXPECT_EQ(jouer("new LST"), "ok");
  EXPECT_EQ(jouer("press MASQUER"), "ok");
  // The column was visible when the row was made; hiding it afterwards is enough to refuse the
  // cell.
  EXPECT_EQ(jouer("cell LST 1 C1 x"), "refused on C1: La colonne C1 ne se saisit pas.");
  EXPECT_EQ(modele_->etat().fenetres.back().listes.front().lignes[0][0], "");
  EXPECT_EQ(champ("VJOURNAL"), "");  // no handler ran
}

TEST_F(ModeleEcranTest, ATextFileFieldShowsTheTextOfItsFileNeverThePath) {
  std::ofstream(dir_ / "note.txt") << "Première ligne\nSeconde ligne\n";
  EXPECT_EQ(champ("VNOTE"), "");  // no file named yet
  EXPECT_EQ(jouer("press NOTE"), "ok");
  EXPECT_EQ(champ("VNOTE"), "Première ligne\nSeconde ligne");
  // The text form puts the field on one line, writing the newline as "\n".
  EXPECT_NE(enTexte(modele_->etat()).find("  VNOTE (Note) = Première ligne\\nSeconde ligne\n"),
            std::string::npos);
  EXPECT_EQ(jouer("set VNOTE autre.txt"), "refused on VNOTE: VNOTE ne se saisit pas.");
  // A file that cannot be read shows no text, and not its path instead.
  fs::remove(dir_ / "note.txt");
  EXPECT_EQ(jouer("press NOTE"), "ok");
  EXPECT_EQ(champ("VNOTE"), "");
  // Nor does the path show up anywhere in the JSON form once the file is gone.
  EXPECT_EQ(enJson(modele_->etat()).find("note.txt"), std::string::npos);
}

TEST_F(ModeleEcranTest, TabsAndListsRunTheirLabels) {
  // Refused by the P2 handler because VCHOIX still holds "A".
  EXPECT_EQ(jouer("tab P2"), "refused on P2: La fenêtre a refusé tab P2.");
  EXPECT_EQ(modele_->etat().fenetres.back().onglet, "P1");
  EXPECT_EQ(jouer("set VCHOIX B"), "ok");
  EXPECT_EQ(jouer("tab P2"), "ok");
  EXPECT_EQ(modele_->etat().fenetres.back().onglet, "P2");
  EXPECT_EQ(jouer("set VP2 ici"), "ok");
  EXPECT_EQ(jouer("new LST"), "ok");
  EXPECT_EQ(jouer("new LST"), "ok");
  EXPECT_EQ(jouer("cell LST 2 C1 deux"), "ok");
  // The column is named by its number, 2 for C2; "12,5" is stored as "12.50", as the row read
  // below shows.
  EXPECT_EQ(jouer("cell LST 2 2 12,5"), "ok");  // an amount column: normalised
  EXPECT_EQ(jouer("cell LST 2 C2 douze"), "refused on C2: C2 : « douze » n'est pas un montant.");
  EXPECT_EQ(jouer("cell LST 3 C1 x"), "refused on LST: La liste LST n'a pas de ligne 3.");
  // Removing row 1 makes the "deux" row row 1 and the current one.
  EXPECT_EQ(jouer("delete LST 1"), "ok");
  const EtatListe& l = modele_->etat().fenetres.back().listes.front();
  ASSERT_EQ(l.lignes.size(), 1u);
  EXPECT_EQ(l.lignes[0], (std::vector<std::string>{"deux", "12.50"}));
  EXPECT_EQ(l.courante, 1u);
  // Only the accepted tab change and the accepted C1 cell ran handlers; the refused actions ran
  // none.
  EXPECT_EQ(champ("VJOURNAL"), "entrée P2; C1 ligne 2=deux");
}

TEST_F(ModeleEcranTest, AQuestionWaitsForItsAnswerAndNothingElse) {
  // The handler stops at its question; the answer lets it go on and log.
  EXPECT_EQ(jouer("press OK"), "ok | dialog Question: Oui Non");
  EXPECT_EQ(jouer("set VTEXTE x"),
            "refused: Une question attend sa réponse : « Question ». | dialog Question: Oui Non");
  EXPECT_EQ(jouer("answer peut-être"),
            "refused: « peut-être » ne répond pas à la question : 1 Oui, 2 Non. | dialog "
            "Question: Oui Non");
  EXPECT_TRUE(modele_->etat().dialogue);
  EXPECT_EQ(jouer("answer Non"), "ok");
  EXPECT_EQ(champ("VJOURNAL"), "OK=2");
  // The "set" refused while the question waited changed nothing.
  EXPECT_EQ(champ("VTEXTE"), "");
  EXPECT_EQ(jouer("answer 1"), "refused: Aucune question n'attend de réponse.");
  // A file chooser takes a path; a choice list an item's number or text, or nothing.
  EXPECT_EQ(jouer("press FICHIER"), "ok | dialog Sélection d'un fichier:");
  EXPECT_EQ(modele_->etat().dialogue->genre, EtatDialogue::Genre::Fichier);
  // A file chooser takes any path as its answer.
  EXPECT_EQ(jouer("answer /tmp/pièces.txt"), "ok");
  EXPECT_EQ(jouer("press CHOIX"), "ok | dialog Couleur: Rouge Vert");
  EXPECT_EQ(jouer("answer Bleu"),
            "refused: « Bleu » n'est pas dans la liste : 1 Rouge, 2 Vert. | dialog Couleur: Rouge "
            "Vert");
  EXPECT_EQ(jouer("answer Vert"), "ok");
  EXPECT_EQ(champ("VJOURNAL"), "OK=2; fichier=/tmp/pièces.txt; choix=2");
}

TEST_F(ModeleEcranTest, NoQuestionWaitsInsideAWriteAndNoControlAppearsFromNowhere) {
  // The handler's fault becomes the refusal and a message; no dialog is left waiting.
  EXPECT_EQ(jouer("press ECRIRE"),
            "refused on ECRIRE: Incident : Erreur d'exécution dans TEST-ESSAI (ECRIRE) : a "
            "question waits for a person while a write transaction is open: Enregistrer ? | "
            "Incident : Erreur d'exécution dans TEST-ESSAI (ECRIRE) : a question waits for a "
            "person while a write transaction is open: Enregistrer ?");
  EXPECT_FALSE(modele_->etat().dialogue);
  // The insert made before the question was rolled back.
  EXPECT_EQ(t_.value("AFPARA", "CODE", "CODE", "ESSAI_ECRIT"), "<none>");  // rolled back
  // Only the start is compared; the rest of the text is checked through the message below.
  EXPECT_EQ(jouer("press MAL").substr(0, 58),
            "refused on MAL: Incident : Erreur d'exécution dans TEST-E");
  EXPECT_NE(modele_->etat().messages.front().find("has no control VINCONNU"), std::string::npos);
}

TEST_F(ModeleEcranTest, AChildWindowRunsWhileItsCallerWaits) {
  EXPECT_EQ(jouer("press ENFANT"), "ok");
  EXPECT_EQ(pile(), (std::vector<std::string>{"ESSAI", "ENFANT"}));
  // Only the innermost window takes actions.
  EXPECT_EQ(jouer("set VTEXTE x"), "refused on VTEXTE: L'écran ENFANT n'a pas de champ VTEXTE.");
  Action a = *lireAction("press OK");
  // An action aimed at ESSAI while ENFANT is on top is refused by agir itself.
  a.fenetre = "ESSAI";
  EXPECT_FALSE(modele_->agir(a));
  EXPECT_EQ(modele_->etat().refus->texte, "La fenêtre ESSAI n'est pas la fenêtre active.");
  // champ reads the active window, ENFANT, which has no VJOURNAL.
  EXPECT_EQ(champ("VJOURNAL"), "(absent)");
  EXPECT_EQ(jouer("set VRESULTAT pièce relue"), "ok");
  EXPECT_EQ(jouer("press FIN"), "ok");
  EXPECT_EQ(pile(), (std::vector<std::string>{"ESSAI"}));
  EXPECT_EQ(champ("VJOURNAL"), "après enfant VTEXTE=pièce relue");
  // Launched rather than called: the launcher's handler goes on at once, and it is told when
  // the window it launched has ended.
  EXPECT_EQ(jouer("press LANCER"), "ok");
  EXPECT_EQ(pile(), (std::vector<std::string>{"ESSAI", "ENFANT"}));
  EXPECT_EQ(jouer("press FIN"), "ok");
  // "lancé" was logged before the child ended, "réactivée" after.
  EXPECT_EQ(champ("VJOURNAL"), "après enfant VTEXTE=pièce relue; lancé; réactivée");
}

TEST_F(ModeleEcranTest, ClosingAsksForUnsavedChangesAndTheEndClosesEverything) {
  // Nothing was typed, so the window is not unsaved and closes without a question.
  EXPECT_EQ(jouer("close"), "ok");  // nothing typed: it closes without a word
  EXPECT_TRUE(modele_->etat().fenetres.empty());
  ASSERT_EQ(modele_->ouvrir("TEST-ESSAI"), ModeleEcran::Ouverture::Ouverte);
  EXPECT_EQ(jouer("set VTEXTE brouillon"), "ok");
  EXPECT_TRUE(modele_->etat().fenetres.back().nonEnregistre);
  EXPECT_EQ(jouer("close"), "ok | dialog Fermeture: Oui Non");
  // Answering Non keeps the window, and the text typed, open.
  EXPECT_EQ(jouer("answer Non"), "ok");
  EXPECT_EQ(pile(), (std::vector<std::string>{"ESSAI"}));
  // At the end, a window with a question still pending and a child open: the question gets
  // its last button, the window that then stays open is ended all the same.
  EXPECT_EQ(jouer("press ENFANT"), "ok");
  modele_->fermerTout();
  EXPECT_TRUE(modele_->etat().fenetres.empty());
  EXPECT_FALSE(modele_->etat().dialogue);
  // champsFermes keeps the values fields held when their windows were ended: VTEXTE still reads
  // "brouillon".
  EXPECT_EQ(modele_->champsFermes().at("VTEXTE"), "brouillon");
}

TEST_F(ModeleEcranTest, TheStatePrintsAsTextAndAsJson) {
  // Results are not checked here; the actions leave tab P2 open, one list row, the window unsaved
  // and the OK question waiting.
  jouer("set VCHOIX B");
  jouer("tab P2");
  jouer("new LST");
  jouer("press OK");
  const EtatEcrans& e = modele_->etat();
  std::string text = enTexte(e);
  EXPECT_NE(text.find("window ESSAI \"Essai\" tab P2 unsaved\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  VDATE (Date) = \n"), std::string::npos);
  EXPECT_NE(text.find("  tabs: [P1 (Un)] [P2 (Deux) *]\n"), std::string::npos);
  EXPECT_NE(text.find("  buttons: [OK (OK)] [INACTIF [disabled]]"), std::string::npos);
  EXPECT_NE(text.find("  list LST: C1 (Un) [editable]; C2 (Deux) [editable]; 1 rows, current 1\n"
                      "    1* |  |  |\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("dialog message \"Question\": Continuer ? [1 Oui] [2 Non]\n"),
            std::string::npos);

  // ordered_json keeps the keys in the order printed, so the key list checks the printed order.
  auto j = nlohmann::ordered_json::parse(enJson(e));
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "windows", "refusal", "messages", "dialog",
                                            "progress"}));
  EXPECT_EQ(j["version"], 1);
  const auto& w = j["windows"][0];
  EXPECT_EQ(w["screen"], "ESSAI");
  EXPECT_EQ(w["tab"], "P2");
  EXPECT_EQ(w["fields"]["VNOMBRE"]["value"], "7");
  EXPECT_EQ(w["fields"]["VP2"]["enabled"], true);
  EXPECT_EQ(w["buttons"]["INACTIF"]["enabled"], false);
  EXPECT_EQ(w["tabs"]["P2"]["label"], "Deux");
  EXPECT_EQ(w["lists"]["LST"]["columns"][1]["header"], "Deux");
  EXPECT_EQ(w["lists"]["LST"]["rows"].size(), 1u);
  EXPECT_EQ(w["lists"]["LST"]["current"], 1);
  EXPECT_EQ(w["unsaved"], true);
  EXPECT_EQ(j["dialog"]["kind"], "message");
  EXPECT_EQ(j["dialog"]["buttons"], (nlohmann::ordered_json{"Oui", "Non"}));
  // No action was refused and nothing shows progress, so both are null rather than missing.
  EXPECT_TRUE(j["refusal"].is_null());
  EXPECT_TRUE(j["progress"].is_null());
}

}  // namespace
}  // namespace quarvo::host
