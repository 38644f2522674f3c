/*
 * Runs a session's windows on a thread of their own and lets a driver act on them one step at a
 * time. The driver thread puts work (an action, an opening, a reply) in a mutex-guarded slot, then
 * sleeps until the session thread publishes a fresh EtatEcrans snapshot and sets pret_. The nested
 * Pilote stands in for the session's UI driver and turns message boxes, file questions and choice
 * questions into a pending dialog; the session thread blocks on it until repondre supplies a
 * Reponse. Every input is checked against the screen description before it reaches the window, and
 * a failed check is recorded as a refusal, not thrown. Exceptions raised on the session thread are
 * stored and rethrown on the driver thread.
 */
#include "host/ui/ModeleEcran.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <utility>

#include "host/UException.h"
#include "host/automate/Automate.h"
#include "host/automate/Fenetre_simple.h"
#include "host/automate/Registry.h"
#include "host/session/Session.h"
#include "host/ui/Ecran.h"

namespace quarvo::host {

namespace {

// What a text must be to go into a field of `kind`, as a refusal names it.
const char* attendu(Kind kind) {
  // Double and Simple share one wording; Chaine falls out of the switch to "un texte".
  switch (kind) {
    case Kind::Entier:
      return "un nombre entier";
    case Kind::Double:
    case Kind::Simple:
      return "un nombre";
    case Kind::Monnaie:
      return "un montant";
    case Kind::Date:
      return "une date (jj/mm/aaaa)";
    case Kind::Chaine:
      break;
  }
  return "un texte";
}

// What a text-file field shows: the text of the file it names, without its last line break.
// A file that cannot be read shows no text, as an empty one would.
std::string texteDuFichier(const std::string& chemin) {
  // An empty path shows nothing and does not touch the file system.
  if (chemin.empty()) return {};
  std::ifstream in(chemin, std::ios::binary);
  std::ostringstream texte;
  if (in) texte << in.rdbuf();
  std::string out = texte.str();
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Maps a column's described kind to the value kind a typed cell is converted to; text, box,
// choice, text-file and picture columns all convert as Chaine.
Kind kindDe(GenreChamp genre) {
  switch (genre) {
    case GenreChamp::Entier:
      return Kind::Entier;
    case GenreChamp::Nombre:
      return Kind::Double;
    case GenreChamp::Montant:
      return Kind::Monnaie;
    case GenreChamp::Date:
      return Kind::Date;
    default:
      break;
  }
  return Kind::Chaine;
}

std::string guillemets(const std::string& text) {
  return "« " + text + " »";
}

// The caller's side of an opening: one text field per parameter, passed by reference as a menu
// passes them.
struct ChampsAppelant {
  // Each field sits behind a unique_ptr, so its address stays the same while the vector grows; evt
  // is built from pointers to these fields.
  std::vector<std::unique_ptr<Field>> fields;
  EvtParamRef evt;
  // evt is initialised from arguments(), which fills `fields`; `fields` is declared before `evt`,
  // so it is already constructed when this runs.
  explicit ChampsAppelant(const std::vector<std::string>& params) : evt(arguments(params)) {}

 private:
  std::vector<Arg> arguments(const std::vector<std::string>& params) {
    std::vector<Arg> args;
    for (size_t i = 0; i < params.size(); ++i) {
      // Each parameter becomes a text field named ARG0, ARG1 and so on that holds the given
      // string, e.g. {"12", "X"} gives ARG0 = "12" and ARG1 = "X".
      fields.push_back(std::make_unique<Field>("ARG" + std::to_string(i), "", "", 4, Kind::Chaine,
                                               Valeur::chaine(params[i]), nullptr));
      args.push_back(fields.back().get());
    }
    return args;
  }
};

}  // namespace

// The session's UI driver while the model lives; runs on the session thread.
class ModeleEcran::Pilote : public UiDriver {
 public:
  explicit Pilote(ModeleEcran& m) : m_(m) {}

  int boiteDialogue(const std::string& title, const std::string& text, int icon,
                    const std::vector<std::string>& buttons) override {
    // With at most one button nothing is asked: the text joins the messages, is echoed when asked,
    // and the box reports button 1 without waiting.
    if (buttons.size() <= 1) {
      m_.messages_.push_back(text);
      if (m_.echo_ != nullptr && m_.echoMessages_)
        m_.echo_->boiteDialogue(title, text, icon, buttons);
      return 1;
    }
    // With two or more buttons the session thread stops in attendreReponse until the driver
    // answers.
    sansEcriture(text);
    EtatDialogue d{EtatDialogue::Genre::Message, title, text, {}, {}};
    for (const auto& b : buttons) d.boutons.push_back(buttonText(b));
    m_.dialogue_ = std::move(d);
    Reponse r = m_.attendreReponse();
    int count = static_cast<int>(buttons.size());
    // A number outside 1..count is read as the last button, e.g. 0 with three buttons gives 3.
    return r.numero >= 1 && r.numero <= count ? r.numero : count;
  }

  std::optional<std::string> choisirFichier(const std::string& title,
                                            const std::string& filter) override {
    sansEcriture(title);
    m_.dialogue_ = EtatDialogue{EtatDialogue::Genre::Fichier, title, filter, {}, {}};
    Reponse r = m_.attendreReponse();
    // repondre sets texte only for a non-empty, permitted answer, so an empty answer returns no
    // file.
    return r.texte;
  }

  std::optional<int> choisir(const std::string& title,
                             const std::vector<std::string>& items) override {
    sansEcriture(title);
    m_.dialogue_ = EtatDialogue{EtatDialogue::Genre::Choix, title, {}, {}, items};
    Reponse r = m_.attendreReponse();
    // An answer with no item number comes back as no choice.
    if (r.numero < 1 || static_cast<size_t>(r.numero) > items.size()) return std::nullopt;
    return r.numero;
  }

  void attenteTitre(const std::string& title) override {
    // A new title starts a fresh box with no text and a 0/0 gauge, replacing any earlier one.
    m_.progression_ = EtatProgression{title, {}, 0, 0};
    suivre();
    if (m_.echo_ != nullptr) m_.echo_->attenteTitre(title);
  }
  void attenteLibelle(const std::string& text) override {
    // Text or a gauge that arrives before any title creates an untitled box and is kept.
    if (!m_.progression_) m_.progression_ = EtatProgression{};
    m_.progression_->texte = text;
    suivre();
    if (m_.echo_ != nullptr) m_.echo_->attenteLibelle(text);
  }
  void attenteJauge(int64_t done, int64_t total) override {
    if (!m_.progression_) m_.progression_ = EtatProgression{};
    m_.progression_->fait = done;
    m_.progression_->total = total;
    suivre();
    if (m_.echo_ != nullptr) m_.echo_->attenteJauge(done, total);
  }
  void attenteFin() override {
    // Ending the wait removes the progress from the next snapshot; suivre then passes an empty
    // optional.
    m_.progression_.reset();
    suivre();
    if (m_.echo_ != nullptr) m_.echo_->attenteFin();
  }
  void incident(const std::string& text) override {
    // incidents_ lets executer count an action as failed when it hit a runtime fault, even if the
    // window reported success.
    ++m_.incidents_;
    m_.messages_.push_back("Incident : " + text);
    if (m_.echo_ != nullptr && m_.echoMessages_) m_.echo_->incident(text);
  }

 private:
  void suivre() {
    // suivi_ hears of each progress change at once, without waiting for the next snapshot.
    if (m_.suivi_) m_.suivi_(m_.progression_);
  }
  // A person may take minutes to answer: meanwhile no write may hold the database.
  void sansEcriture(const std::string& what) {
    // A depth above zero means a write transaction is open; the question then throws a UException
    // instead of waiting.
    if (m_.session_.db().depth() > 0) {
      throw UException("a question waits for a person while a write transaction is open: " + what);
    }
  }

  ModeleEcran& m_;
};

ModeleEcran::ModeleEcran(Session& session, UiDriver* echo, bool echoMessages)
    : session_(session), echo_(echo), echoMessages_(echoMessages) {
  pilote_ = std::make_unique<Pilote>(*this);
  // The previous UI driver is kept and put back by the destructor; echo_, when given, receives
  // copies of the progress and, if echoMessages_ is set, of the messages.
  precedent_ = &session_.remplacerUi(*pilote_);
  // Each modal window the session runs serves the driver's work until that window ends, then
  // records its fields and outcome for the driver.
  session_.setBoucleModale([this](Automate& window) {
    ++boucles_;
    servir([&window] { return window.termine(); });
    noterFermeture(window);
  });
  // The constructor waits for the session thread's first publication, so etat_ holds a snapshot
  // before any action; a fault in that first round is rethrown here.
  fil_ = std::thread([this] { boucle(); });
  std::unique_lock lock(m_);
  attendre(lock);
}

ModeleEcran::~ModeleEcran() {
  try {
    // Windows are closed while the session thread still serves work, since closing submits work to
    // it.
    fermerTout();
  } catch (...) {
    // Closing is best effort once the command is ending: what a window could not finish is
    // rolled back with its transaction.
  }
  {
    std::lock_guard lock(m_);
    // arret_ wakes the session thread out of servir and attendreReponse; join waits for it to stop
    // before the modal loop and the UI driver are put back.
    arret_ = true;
  }
  cv_.notify_all();
  fil_.join();
  session_.setBoucleModale(nullptr);
  session_.remplacerUi(*precedent_);
}

// ---- Driver side ----

void ModeleEcran::attendre(std::unique_lock<std::mutex>& lock) {
  // The published snapshot is copied under the lock, so etat_, champsFermes_ and resultatFerme_
  // change only on the driver thread.
  cv_.wait(lock, [this] { return pret_; });
  etat_ = publie_;
  champsFermes_ = publieFermes_;
  resultatFerme_ = publieResultat_;
  if (faute_) {
    // The stored fault is taken out so it is rethrown only once, and the lock is released before
    // the throw.
    std::exception_ptr faute = std::exchange(faute_, nullptr);
    lock.unlock();
    std::rethrow_exception(faute);
  }
}

bool ModeleEcran::soumettre(std::function<void()> travail) {
  std::unique_lock lock(m_);
  travail_ = std::move(travail);
  // pret_ is cleared before waking the session thread, so the wait sleeps until the next
  // publication instead of returning the old one.
  pret_ = false;
  cv_.notify_all();
  attendre(lock);
  // refuse_ was set by publier from whether that work ended with a refusal.
  return !refuse_;
}

bool ModeleEcran::refuserIci(const std::string& controle, const std::string& texte) {
  // A refusal found on the driver side never reaches the session thread: it overwrites the local
  // snapshot, clears its messages and returns false.
  etat_.messages.clear();
  etat_.refus = EtatRefus{controle, texte};
  return false;
}

bool ModeleEcran::repondre(const Action& action) {
  if (!etat_.dialogue) return refuserIci("", "Aucune question n'attend de réponse.");
  const EtatDialogue& d = *etat_.dialogue;
  const std::string& a = action.valeur;
  Reponse r;
  // An answer matches an option by its number from 1 or by its exact text; with buttons Oui and
  // Non, "2" and "Non" both give 2, while "3" falls back to matching text and gives 0.
  auto parmi = [&a](const std::vector<std::string>& options) -> int {
    size_t n = 0;
    auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), n);
    if (ec == std::errc() && end == a.data() + a.size() && n >= 1 && n <= options.size()) {
      return static_cast<int>(n);
    }
    for (size_t i = 0; i < options.size(); ++i) {
      if (options[i] == a) return static_cast<int>(i) + 1;
    }
    return 0;
  };
  // Numbers the options for the refusal text, e.g. "1 Oui, 2 Non".
  auto liste = [](const std::vector<std::string>& options) {
    std::string out;
    for (size_t i = 0; i < options.size(); ++i) {
      out += (i == 0 ? "" : ", ") + std::to_string(i + 1) + " " + options[i];
    }
    return out;
  };
  switch (d.genre) {
    case EtatDialogue::Genre::Message:
      r.numero = parmi(d.boutons);
      if (r.numero == 0) {
        return refuserIci(
            "", guillemets(a) + " ne répond pas à la question : " + liste(d.boutons) + ".");
      }
      break;
    case EtatDialogue::Genre::Choix:
      // An empty answer to a choice is allowed and leaves numero unset, meaning no item was
      // chosen.
      if (!a.empty()) {
        r.numero = parmi(d.elements);
        if (r.numero == 0) {
          return refuserIci(
              "", guillemets(a) + " n'est pas dans la liste : " + liste(d.elements) + ".");
        }
      }
      break;
    case EtatDialogue::Genre::Fichier:
      // A non-empty file answer must lie inside the session's folder and is replaced by the path
      // cheminPermis returns.
      if (!a.empty()) {
        auto permis = session_.cheminPermis(a);
        if (!permis) {
          return refuserIci("", guillemets(a) + " n'est pas un fichier du dossier de la session.");
        }
        r.texte = permis->string();
      }
      break;
  }
  std::unique_lock lock(m_);
  // Setting reponse_ wakes the session thread waiting in attendreReponse; the driver then waits
  // for its next publication.
  reponse_ = r;
  pret_ = false;
  cv_.notify_all();
  attendre(lock);
  return !refuse_;
}

ModeleEcran::Ouverture ModeleEcran::ouvrir(const std::string& name,
                                           const std::vector<std::string>& params) {
  // An opening is refused while a question waits, since the session thread is blocked in
  // attendreReponse.
  if (etat_.dialogue) {
    refuserIci("", "Une question attend sa réponse.");
    return Ouverture::Refusee;
  }
  size_t avant = etat_.fenetres.size();
  soumettre([this, name, params] {
    // Refusee is the default, kept when a parameter does not fit its field.
    ouverture_ = Ouverture::Refusee;
    // The caller's fields live as long as the window, since this work ends only when the
    // window has closed.
    ChampsAppelant appelant(params);
    EvtParamRef& evt = appelant.evt;
    // creer receives the caller's parameter event; a null result means no automaton has that name.
    AutomatePtr automate = session_.creer(name, &evt);
    if (!automate) {
      ouverture_ = Ouverture::Inconnue;
      return;
    }
    if (!automate->estFenetre()) {
      ouverture_ = Ouverture::PasUnEcran;
      return;
    }
    // evt.refus() holds the indexes of parameters that did not fit; the first is reported, counted
    // from 1, e.g. index 0 is "Le paramètre 1".
    if (!evt.refus().empty()) {
      int i = evt.refus().front();
      refuser("", "Le paramètre " + std::to_string(i + 1) + " (" +
                      guillemets(params[static_cast<size_t>(i)]) +
                      ") ne convient pas au champ qui le reçoit.");
      return;
    }
    ouverture_ = Ouverture::Ouverte;
    // boucles_ grows each time the modal loop starts for a window; if it is unchanged afterwards,
    // the window ended before reaching its loop.
    int boucles = boucles_;
    session_.executerAutomate(std::move(automate), &evt);
    session_.executerEnAttente();
    if (boucles_ == boucles) {
      // It ended while opening: what it said is the reason.
      refuser("", messages_.empty() ? "La fenêtre " + name + " s'est fermée en s'ouvrant."
                                    : messages_.back());
    }
  });
  // Ouverte with no more windows than before means the window had already closed when the work
  // returned, so the driver sees it as refused.
  if (ouverture_ == Ouverture::Ouverte && etat_.fenetres.size() <= avant) {
    return Ouverture::Refusee;
  }
  return ouverture_;
}

ModeleEcran::Ouverture ModeleEcran::appeler(const std::string& module, const std::string& label,
                                            const std::vector<std::string>& params) {
  if (etat_.dialogue) {
    refuserIci("", "Une question attend sa réponse.");
    return Ouverture::Refusee;
  }
  // The module's interface automaton must be registered; otherwise nothing is submitted and the
  // module is reported unknown.
  if (!Registry::instance().find(module + "-INTERFACE")) return Ouverture::Inconnue;
  size_t avant = etat_.fenetres.size();
  soumettre([this, module, label, params] {
    ChampsAppelant appelant(params);
    EvtParamRef& evt = appelant.evt;
    int boucles = boucles_;
    session_.appelerProcedure(module, label, &evt);
    // The window the label launched opens when the launched work runs.
    session_.executerEnAttente();
    if (boucles_ == boucles) {
      refuser("", messages_.empty() ? label + " n'a ouvert aucune fenêtre." : messages_.back());
    }
  });
  // Success is judged only by the stack of windows growing.
  return etat_.fenetres.size() > avant ? Ouverture::Ouverte : Ouverture::Refusee;
}

bool ModeleEcran::agir(const Action& action) {
  // Replies skip the pending-question check, since a reply is what clears the question.
  if (action.genre == Action::Genre::Repondre) return repondre(action);
  if (etat_.dialogue) {
    return refuserIci(
        "", "Une question attend sa réponse : " + guillemets(etat_.dialogue->titre) + ".");
  }
  // An action that names a window must name the innermost one, the only one that takes actions.
  if (!action.fenetre.empty() &&
      (etat_.fenetres.empty() || etat_.fenetres.back().ecran != action.fenetre)) {
    return refuserIci("", "La fenêtre " + action.fenetre + " n'est pas la fenêtre active.");
  }
  return soumettre([this, action] { executer(action); });
}

std::vector<std::string> ModeleEcran::fermerTout() {
  std::vector<std::string> abandonnees;
  // Each round closes the innermost window or answers a question; a window's close may run
  // handlers that ask or open more, hence rounds, bounded.
  for (int round = 0; round < 256; ++round) {
    if (etat_.dialogue) {
      Action a;
      a.genre = Action::Genre::Repondre;
      const EtatDialogue& d = *etat_.dialogue;
      // A message is answered with its last button; choice and file questions get an empty answer,
      // meaning nothing was chosen.
      if (d.genre == EtatDialogue::Genre::Message) a.valeur = std::to_string(d.boutons.size());
      repondre(a);
      continue;
    }
    if (etat_.fenetres.empty()) return abandonnees;
    size_t avant = etat_.fenetres.size();
    std::string ecran = etat_.fenetres.back().ecran;
    // A window with unsaved changes is closed without saving and its title goes into the returned
    // list; other windows get an ordinary Fermer action.
    if (etat_.fenetres.back().nonEnregistre) {
      abandonnees.push_back(etat_.fenetres.back().titre);
      soumettre([this] {
        const auto& fenetres = session_.fenetresModales();
        if (fenetres.empty()) return;
        // Only a Fenetre_simple can drop its changes; any other automaton is ended with sortir.
        if (auto* fenetre = dynamic_cast<Fenetre_simple*>(fenetres.back())) {
          fenetre->fermerSansEnregistrer();
        } else {
          fenetres.back()->sortir();
        }
        session_.executerEnAttente();
      });
    } else {
      Action fermer;
      fermer.genre = Action::Genre::Fermer;
      agir(fermer);
    }
    // Questions raised by the closing are answered the same way until none remains.
    while (etat_.dialogue) {
      Action a;
      a.genre = Action::Genre::Repondre;
      if (etat_.dialogue->genre == EtatDialogue::Genre::Message) {
        a.valeur = std::to_string(etat_.dialogue->boutons.size());
      }
      repondre(a);
    }
    if (etat_.fenetres.size() >= avant && etat_.fenetres.back().ecran == ecran) {
      // It answered its own question by staying open: it is ended without being asked again.
      soumettre([this] {
        if (!session_.fenetresModales().empty()) session_.fenetresModales().back()->sortir();
      });
    }
  }
  // After 256 rounds the loop stops and returns the windows abandoned so far.
  return abandonnees;
}

// ---- Session thread ----

void ModeleEcran::boucle() {
  Session::Scope scope(session_);
  // The outermost servir has no end condition and returns only when arret_ is set.
  servir([] { return false; });
}

void ModeleEcran::servir(const std::function<bool()>& fini) {
  while (!fini()) {
    // Each round publishes first, so the driver sees the state left by the previous work, or by a
    // window's ending, before it sends the next.
    publier();
    std::function<void()> travail;
    {
      std::unique_lock lock(m_);
      cv_.wait(lock, [this] { return travail_ || arret_; });
      // Woken by arret_ with no work pending, serving stops.
      if (!travail_) return;
      travail = std::exchange(travail_, nullptr);
    }
    // Messages and the refusal describe one piece of work, so they are cleared before it runs.
    messages_.clear();
    refus_.reset();
    try {
      travail();
    } catch (...) {
      // The exception is stored for the driver thread, and the loop keeps serving.
      std::lock_guard lock(m_);
      faute_ = std::current_exception();
    }
  }
}

void ModeleEcran::publier() {
  // Paths are confined before the snapshot, so no field shows a path outside the session's folder.
  confinerChemins();
  EtatEcrans etat = photographier();
  {
    std::lock_guard lock(m_);
    publie_ = std::move(etat);
    publieFermes_ = fermes_;
    publieResultat_ = resultat_;
    // refuse_ is captured together with the snapshot, so the driver's return value matches what it
    // sees.
    refuse_ = refus_.has_value();
    pret_ = true;
  }
  cv_.notify_all();
}

ModeleEcran::Reponse ModeleEcran::attendreReponse() {
  // Publishes with dialogue_ set so the driver sees the question, then blocks until a reply or
  // shutdown; on shutdown the Reponse stays default.
  publier();
  Reponse r;
  {
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return reponse_.has_value() || arret_; });
    if (reponse_) r = *std::exchange(reponse_, std::nullopt);
  }
  // The question, messages and refusal are cleared once answered, so the next snapshot does not
  // repeat them.
  dialogue_.reset();
  messages_.clear();
  refus_.reset();
  return r;
}

void ModeleEcran::confinerChemins() {
  if (!session_.dossierConfine()) return;
  for (Automate* w : session_.fenetresModales()) {
    if (!w->aUnEcran()) continue;
    for (const auto& c : w->ecran().description().champs) {
      if (!c.chemin) continue;
      Field* field = w->champ(c.nom);
      if (field == nullptr || field->text().empty()) continue;
      // A path outside the folder is emptied in the field itself, not just in the snapshot.
      if (!session_.cheminPermis(field->text())) field->set(std::string());
    }
  }
}

EtatEcrans ModeleEcran::photographier() {
  EtatEcrans etat;
  for (Automate* w : session_.fenetresModales()) {
    EtatFenetre f;
    // A window without a screen is still listed, under its automaton's name and with nothing else,
    // so the stack stays complete.
    f.ecran = w->aUnEcran() ? w->nomEcran() : w->nomAutomate();
    if (!w->aUnEcran()) {
      etat.fenetres.push_back(std::move(f));
      continue;
    }
    Ecran& e = w->ecran();
    const DescriptionEcran& d = e.description();
    f.titre = e.titre();
    f.mode = e.mode();
    f.onglet = e.onglet();
    f.focus = e.focus();
    f.nonEnregistre = e.nonEnregistre();
    // A control missing from the screen state counts as enabled and visible; its label is the
    // description's unless the window set one.
    auto controle = [&e](const std::string& nom, const std::string& libelle) {
      const Controle* c = e.trouver(nom);
      return EtatControle{nom,
                          e.libelle(nom, libelle),
                          c == nullptr || c->actif,
                          c == nullptr || c->visible,
                          {},
                          {},
                          false};
    };
    for (const auto& c : d.champs) {
      EtatControle ec = controle(c.nom, c.libelle);
      // A field the window does not have shows an empty value.
      if (const Field* field = w->champ(c.nom)) ec.valeur = field->text();
      for (const auto& v : c.valeurs) ec.choix.push_back({v.valeur, v.libelle});
      ec.image = c.genre == GenreChamp::Image;
      // The field holds a path; the snapshot shows that file's text instead.
      if (c.genre == GenreChamp::TexteFichier) ec.valeur = texteDuFichier(ec.valeur);
      f.champs.push_back(std::move(ec));
    }
    for (const auto& b : d.boutons) f.boutons.push_back(controle(b.nom, b.libelle));
    for (const auto& t : d.onglets) f.onglets.push_back(controle(t.nom, t.libelle));
    for (const auto& l : d.listes) {
      EtatListe el;
      el.nom = l.nom;
      for (const auto& c : l.colonnes) el.colonnes.push_back({c.nom, c.entete, c.editable});
      // A list with no screen rows shows its columns, 0 rows and no current row.
      if (const ListeEcran* rows = e.trouverListe(l.nom)) {
        el.lignes = rows->lignes;
        el.courante = rows->courante;
      }
      f.listes.push_back(std::move(el));
    }
    etat.fenetres.push_back(std::move(f));
  }
  etat.messages = messages_;
  etat.refus = refus_;
  etat.dialogue = dialogue_;
  etat.progression = progression_;
  return etat;
}

void ModeleEcran::refuser(const std::string& controle, const std::string& texte) {
  refus_ = EtatRefus{controle, texte};
}

void ModeleEcran::executer(const Action& action) {
  const auto& fenetres = session_.fenetresModales();
  if (fenetres.empty()) return refuser("", "Aucune fenêtre n'est ouverte.");
  Automate& window = *fenetres.back();
  // The focus before the action is kept, so a refusal can point at the control the window moved
  // the focus to.
  std::string focus = window.aUnEcran() ? window.ecran().focus() : std::string();
  size_t messages = messages_.size();
  int incidents = incidents_;
  bool accepte = appliquer(window, action);
  // Work the action queued runs before the result is judged.
  session_.executerEnAttente();
  // A fault of the runtime in what the action ran: the action did not do its work.
  accepte = accepte && incidents_ == incidents;
  // The window returned false without a refusal of its own: the control is the target, or the new
  // focus; the text is the last message the action added, else a generic one.
  if (!accepte && !refus_) {
    // The window's own refusal: where it put the focus, and what it said.
    std::string controle = action.cible;
    if (!window.termine() && window.aUnEcran() && window.ecran().focus() != focus) {
      controle = window.ecran().focus();
    }
    refuser(controle, messages_.size() > messages ? messages_.back()
                                                  : "La fenêtre a refusé " + enLigne(action) + ".");
  }
}

bool ModeleEcran::appliquer(Automate& window, const Action& action) {
  auto* fenetre = dynamic_cast<Fenetre_simple*>(&window);
  // Only a Fenetre_simple with a screen takes actions; any other automaton refuses every one.
  if (fenetre == nullptr || !window.aUnEcran()) {
    refuser("", "La fenêtre " + window.nomAutomate() + " ne reçoit pas d'action.");
    return false;
  }
  Ecran& e = window.ecran();
  const DescriptionEcran& d = e.description();
  const std::string& cible = action.cible;
  // A control a person can reach: declared, enabled, visible, on the current tab.
  auto atteint = [&](const std::string& nom, const char* genre) {
    const Controle* c = e.trouver(nom);
    if (c == nullptr) {
      refuser(nom, "L'écran " + d.ecran + " n'a pas de " + genre + " " + nom + ".");
      return false;
    }
    if (e.accessible(nom)) return true;
    std::string onglet;
    if (const DescChamp* f = d.champ(nom)) onglet = f->onglet;
    if (const DescBouton* b = d.bouton(nom)) onglet = b->onglet;
    if (const DescListe* l = d.liste(nom)) onglet = l->onglet;
    // The reason given is the first that applies: hidden, then on another tab, then inactive,
    // which also covers a disabled group.
    std::string raison = !c->visible ? " est caché."
                         : !onglet.empty() && onglet != e.onglet()
                             ? " est sur l'onglet " + onglet + "."
                             : " est inactif.";
    refuser(nom, nom + raison);
    return false;
  };
  auto ligneDe = [&](const ListeEcran& l) {
    if (action.ligne >= 1 && action.ligne <= l.lignes.size()) return true;
    refuser(cible, "La liste " + cible + " n'a pas de ligne " + std::to_string(action.ligne) + ".");
    return false;
  };

  switch (action.genre) {
    case Action::Genre::Saisir: {
      const DescChamp* c = d.champ(cible);
      if (c == nullptr) {
        refuser(cible, "L'écran " + d.ecran + " n'a pas de champ " + cible + ".");
        return false;
      }
      if (!atteint(cible, "champ")) return false;
      if (!c->editable) {
        refuser(cible, cible + " ne se saisit pas.");
        return false;
      }
      Field* field = window.champ(cible);
      if (field == nullptr) throw UException("the window has no field for control " + cible);
      std::string texte = action.valeur;
      if (!c->valeurs.empty()) {
        const ValeurPermise* permise = nullptr;
        for (const auto& v : c->valeurs) {
          // A choice is matched by its stored value or by its label, and the stored value is what
          // is entered; if several match, the last one is used.
          if (v.valeur == texte || (!v.libelle.empty() && v.libelle == texte)) permise = &v;
        }
        if (permise == nullptr) {
          std::string valeurs;
          for (const auto& v : c->valeurs) {
            // The refusal lists the permitted values, an empty one shown as "(vide)".
            valeurs += (valeurs.empty() ? "" : ", ") + (v.valeur.empty() ? "(vide)" : v.valeur);
          }
          refuser(cible, cible + " : " + guillemets(texte) + " n'est pas une valeur permise (" +
                             valeurs + ").");
          return false;
        }
        texte = permise->valeur;
      }
      // Emptied, a path names no file: nothing to confine.
      if (c->chemin && session_.dossierConfine() && !texte.empty()) {
        auto permis = session_.cheminPermis(texte);
        if (!permis) {
          refuser(cible, cible + " : " + guillemets(texte) +
                             " n'est pas un fichier du dossier de la session.");
          return false;
        }
        texte = permis->string();
      }
      // The text must convert to the field's own kind, e.g. "abc" for an Entier field is refused
      // as "n'est pas un nombre entier".
      auto converti = Valeur::chaine(texte).convertTo(field->kind());
      if (!converti) {
        refuser(cible,
                cible + " : " + guillemets(texte) + " n'est pas " + attendu(field->kind()) + ".");
        return false;
      }
      // The field's event labels go along for the window to raise.
      return fenetre->saisirChamp(*field, *converti, c->evenements);
    }
    case Action::Genre::Cellule: {
      const DescListe* l = d.liste(cible);
      if (l == nullptr || !atteint(cible, "liste")) {
        if (l == nullptr) refuser(cible, "L'écran " + d.ecran + " n'a pas de liste " + cible + ".");
        return false;
      }
      if (!ligneDe(e.liste(cible))) return false;
      const DescColonne* colonne = nullptr;
      size_t n = 0;
      // A column is named by its number from 1 or by its name; a string that parses entirely as a
      // number is taken only as a number, so "2" means the second column.
      auto [end, ec] =
          std::from_chars(action.colonne.data(), action.colonne.data() + action.colonne.size(), n);
      if (ec == std::errc() && end == action.colonne.data() + action.colonne.size()) {
        if (n >= 1 && n <= l->colonnes.size()) colonne = &l->colonnes[n - 1];
      } else {
        for (const auto& c : l->colonnes) {
          if (c.nom == action.colonne) colonne = &c;
        }
      }
      if (colonne == nullptr) {
        refuser(cible, "La liste " + cible + " n'a pas de colonne " + action.colonne + ".");
        return false;
      }
      // The column must be editable and reachable as a control of its own.
      if (!colonne->editable || !e.accessible(colonne->nom)) {
        refuser(colonne->nom, "La colonne " + colonne->nom + " ne se saisit pas.");
        return false;
      }
      Kind kind = kindDe(colonne->genre);
      auto converti = Valeur::chaine(action.valeur).convertTo(kind);
      if (!converti) {
        refuser(colonne->nom, colonne->nom + " : " + guillemets(action.valeur) + " n'est pas " +
                                  attendu(kind) + ".");
        return false;
      }
      // Text cells keep the typed text; other kinds store the converted value's text form from
      // toChaine.
      std::string texte = kind == Kind::Chaine ? action.valeur : converti->toChaine();
      return fenetre->saisirCellule(cible, action.ligne, colonne->nom, texte);
    }
    case Action::Genre::Selectionner:
    case Action::Genre::Supprimer: {
      if (d.liste(cible) == nullptr) {
        refuser(cible, "L'écran " + d.ecran + " n'a pas de liste " + cible + ".");
        return false;
      }
      if (!atteint(cible, "liste") || !ligneDe(e.liste(cible))) return false;
      return action.genre == Action::Genre::Selectionner
                 ? fenetre->selectionnerLigne(cible, action.ligne)
                 : fenetre->supprimerLigne(cible, action.ligne);
    }
    case Action::Genre::Nouvelle:
      if (d.liste(cible) == nullptr) {
        refuser(cible, "L'écran " + d.ecran + " n'a pas de liste " + cible + ".");
        return false;
      }
      return atteint(cible, "liste") && fenetre->nouvelleLigne(cible);
    case Action::Genre::Onglet: {
      if (d.onglet(cible) == nullptr) {
        refuser(cible, "L'écran " + d.ecran + " n'a pas d'onglet " + cible + ".");
        return false;
      }
      // Both the tab and the screen's tab control must be reachable.
      if (!atteint(cible, "onglet") || !atteint(d.controleOnglets, "onglet")) return false;
      if (e.onglet() == cible) return true;  // the tab shown already: nothing happens
      return fenetre->demanderOnglet(cible);
    }
    case Action::Genre::Presser:
      if (d.bouton(cible) == nullptr) {
        refuser(cible, "L'écran " + d.ecran + " n'a pas de bouton " + cible + ".");
        return false;
      }
      return atteint(cible, "bouton") && fenetre->presserBouton(cible);
    case Action::Genre::Fermer:
      // Closing is always accepted here; the next snapshot shows whether the window really closed.
      fenetre->fermer();
      return true;
    case Action::Genre::Repondre:
      break;
  }
  // Replies are handled by repondre before this point, so reaching here refuses.
  refuser("", "Aucune question n'attend de réponse.");
  return false;
}

void ModeleEcran::noterFermeture(Automate& window) {
  // Overwritten at each window's close, so the driver sees only the fields, by name, and the
  // outcome of the last window closed.
  fermes_.clear();
  for (const auto& field : window.champs()) fermes_[field->name()] = field->text();
  resultat_ = window.outcome();
}

}  // namespace quarvo::host
