#include "web/Serveur.h"

#include <httplib.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include "host/UException.h"
#include "host/session/Session.h"
#include "host/table/Bases.h"
#include "host/table/Database.h"
#include "host/table/Table.h"
#include "host/ui/Action.h"
#include "host/ui/Description.h"
#include "host/ui/ModeleEcran.h"
#include "host/ui/ScriptedDriver.h"
#include "quarvo/control/Audit.h"
#include "quarvo/control/Codes.h"
#include "quarvo/control/Explication.h"
#include "quarvo/control/LiensPiece.h"
#include "quarvo/control/Lignes.h"
#include "web/Utilisateurs.h"

namespace quarvo::web {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Horloge = std::chrono::steady_clock;
using host::ModeleEcran;

namespace {

constexpr const char* kCookie = "quarvo_session";

std::string aleatoire(size_t octets) {
  std::vector<unsigned char> b(octets);
  randombytes_buf(b.data(), b.size());
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

bool egauxEnTempsConstant(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

void repondreJson(httplib::Response& res, int statut, const json& corps) {
  res.status = statut;
  res.set_content(corps.dump(), "application/json");
}

void erreur(httplib::Response& res, int statut, const std::string& texte) {
  repondreJson(res, statut, {{"error", texte}});
}

// A view's JSON, its keys in their order, as the command line prints it.
void repondreVue(httplib::Response& res, const nlohmann::ordered_json& vue) {
  res.status = 200;
  res.set_content(vue.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                  "application/json");
}

// A request's body as a JSON object of at most `borne` bytes; nothing (the answer given) when it
// is not one.
std::optional<json> corpsJson(const httplib::Request& req, httplib::Response& res, size_t borne) {
  if (req.body.size() > borne) {
    erreur(res, 413, "the request body is too large (at most " + std::to_string(borne) + " bytes)");
    return std::nullopt;
  }
  json j = json::parse(req.body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    erreur(res, 400, "the request body is not a JSON object");
    return std::nullopt;
  }
  return j;
}

// A text member of `j`; nothing (the answer given) when it is there but not a text, or missing
// and required.
// A value a person gives as text: a text, or a whole number as its digits; nothing otherwise.
std::optional<std::string> commeTexte(const json& v) {
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

std::optional<std::string> texte(const json& j, const char* nom, bool requis,
                                 httplib::Response& res) {
  auto it = j.find(nom);
  if (it == j.end() || it->is_null()) {
    if (requis) erreur(res, 400, std::string("\"") + nom + "\" is missing");
    if (requis) return std::nullopt;
    return std::string();
  }
  auto t = commeTexte(*it);
  if (!t) erreur(res, 400, std::string("\"") + nom + "\" must be a text");
  return t;
}

std::string cookieDe(const httplib::Request& req) {
  std::string cookies = req.get_header_value("Cookie");
  std::string cle = std::string(kCookie) + "=";
  size_t at = 0;
  while (at < cookies.size()) {
    size_t fin = cookies.find(';', at);
    if (fin == std::string::npos) fin = cookies.size();
    std::string c = cookies.substr(at, fin - at);
    c.erase(0, c.find_first_not_of(' '));
    if (c.rfind(cle, 0) == 0) return c.substr(cle.size());
    at = fin + 1;
  }
  return "";
}

bool nomSur(const std::string& nom) {
  return !nom.empty() && nom.size() <= 64 && std::all_of(nom.begin(), nom.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// The script line of a structured action: the words of the script, in its order. Nothing (the
// answer given) when a member is missing, not of its kind, or would not keep to one line.
std::optional<std::string> ligneAction(const json& j, httplib::Response& res) {
  auto op = texte(j, "op", true, res);
  if (!op) return std::nullopt;
  static const std::map<std::string, std::vector<const char*>> mots{
      {"set", {"field", "value"}},
      {"cell", {"list", "row", "column", "value"}},
      {"select", {"list", "row"}},
      {"tab", {"tab"}},
      {"press", {"button"}},
      {"new", {"list"}},
      {"delete", {"list", "row"}},
      {"answer", {"value"}},
      {"close", {}}};
  auto it = mots.find(*op);
  if (it == mots.end()) {
    erreur(res, 400,
           "\"op\" must be one of set, cell, select, tab, press, new, delete, answer, "
           "close");
    return std::nullopt;
  }
  std::string ligne = *op;
  for (const char* nom : it->second) {
    bool valeur = std::string(nom) == "value";
    auto t = texte(j, nom, !valeur, res);
    if (!t) return std::nullopt;
    if (t->find_first_of("\r\n") != std::string::npos ||
        (!valeur && (t->empty() || t->find(' ') != std::string::npos))) {
      erreur(res, 400, std::string("\"") + nom + "\" does not fit in an action");
      return std::nullopt;
    }
    ligne += " " + *t;
  }
  return ligne;
}

}  // namespace

// The events of one screen for the streams that follow it: the waiting box's changes while an
// action runs, then the state once it ends. Kept short: a stream reads what came since it last
// read; one that fell behind by more than the queue holds misses the oldest.
struct Evenements {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::pair<uint64_t, std::string>> file;
  uint64_t suivant = 0;
  bool fin = false;  // the screen closed: the streams end

  void publier(const std::string& type, const std::string& donnees) {
    {
      std::lock_guard lock(m);
      file.emplace_back(suivant++, "event: " + type + "\ndata: " + donnees + "\n\n");
      if (file.size() > 256) file.pop_front();
    }
    cv.notify_all();
  }
  void finir() {
    {
      std::lock_guard lock(m);
      fin = true;
    }
    cv.notify_all();
  }
};

class Serveur::Impl {
 public:
  explicit Impl(ConfigServeur c) : config_(std::move(c)) {
    if (sodium_init() < 0) throw host::UException("libsodium cannot start");
    if (config_.dossiers.empty()) {
      config_.dossiers = fs::temp_directory_path() / ("quarvo-web-" + std::to_string(getpid()));
    }
    routes();
  }
  ~Impl() { toutFermer(); }

  bool ecouter(std::string& texte) {
    fs::create_directories(config_.dossiers);
    // The library listens with a queue of five connections not yet accepted: a burst of users
    // signing in at once would see theirs dropped. The socket is kept as it is made, and its
    // queue lengthened once it listens.
    int socketEcoute = -1;
    svr_.set_socket_options([&socketEcoute](socket_t sock) {
      int oui = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
      socketEcoute = sock;
    });
    if (config_.port == 0) {
      port_ = svr_.bind_to_any_port(config_.adresse);
    } else {
      port_ = svr_.bind_to_port(config_.adresse, config_.port) ? config_.port : -1;
    }
    if (port_ < 0) {
      texte = "cannot listen on " + config_.adresse + ":" + std::to_string(config_.port);
      return false;
    }
    if (socketEcoute >= 0) ::listen(socketEcoute, SOMAXCONN);
    return true;
  }
  int port() const { return port_; }

  void servir() {
    std::thread veilleur([this] { veiller(); });
    svr_.listen_after_bind();
    {
      std::lock_guard lock(m_);
      arret_ = true;
    }
    cv_.notify_all();
    veilleur.join();
    toutFermer();
  }

  void arreter() {
    {
      std::lock_guard lock(m_);
      arret_ = true;
      // The event streams end, so that their workers are free to stop.
      for (auto& [id, e] : ecrans_) e->evenements->finir();
    }
    cv_.notify_all();
    svr_.stop();
  }

  size_t ecransOuverts() const {
    std::lock_guard lock(m_);
    return ecrans_.size();
  }
  size_t connexionsOuvertes() const {
    std::lock_guard lock(m_);
    return connexions_.size();
  }
  size_t fluxOuverts() const { return *flux_; }

 private:
  struct Connexion {
    std::string jeton;
    std::string csrf;
    std::string utilisateur;
    std::string societe;
    std::string droits;
    fs::path dossier;
    Horloge::time_point vu;
    std::set<std::string> ecrans;
  };
  // One screen: its own connection, session and model. `m` is held by the request working it.
  struct Ecran {
    std::string id;
    std::string connexion;
    std::mutex m;
    std::unique_ptr<host::Database> db;
    host::ScriptedDriver ui;
    std::unique_ptr<host::Session> session;
    std::unique_ptr<ModeleEcran> modele;
    std::shared_ptr<Evenements> evenements = std::make_shared<Evenements>();
    Horloge::time_point vu;
    bool ferme = false;
  };
  struct Echecs {
    int nombre = 0;
  };

  // --- Sign-ins ------------------------------------------------------------------------------

  // A connection and session of the server's own, for what is not a screen (sign-in, rights).
  template <class F>
  auto avecSessionServeur(const std::string& societe, const std::string& utilisateur, F f) {
    std::lock_guard lock(base_);
    if (!db_) {
      db_ = host::ouvrirBase(config_.base, false);
      db_->delaiAttente(config_.attente);
    }
    host::ScriptedDriver ui;
    host::Session session(*db_, ui, societe, utilisateur);
    session.setDataDir(config_.donnees);
    host::Session::Scope scope(session);
    return f(session);
  }

  std::chrono::milliseconds delaiApres(int echecs) const {
    if (echecs <= 3) return std::chrono::milliseconds(0);
    auto d = config_.premierDelai;
    for (int i = 4; i < echecs && d < config_.delaiMax; ++i) d *= 2;
    return std::min(d, config_.delaiMax);
  }

  void signIn(const httplib::Request& req, httplib::Response& res) {
    auto j = corpsJson(req, res, config_.corpsMax);
    if (!j) return;
    auto user = texte(*j, "user", true, res);
    if (!user) return;
    auto password = texte(*j, "password", true, res);
    if (!password) return;
    auto company = texte(*j, "company", false, res);
    if (!company) return;
    std::string societe = company->empty() ? config_.societe : *company;

    struct Verdict {
      bool ok = false;
      bool societeConnue = true;
      std::string droits;
    };
    Verdict v = avecSessionServeur(societe, *user, [&](host::Session&) {
      Verdict r;
      r.ok = verifier(*user, *password);
      if (!r.ok) return r;
      host::Table societes(nullptr, "VOVOVA", "AFSOCI", "WEB");
      r.societeConnue = societes.chercher(3, "CODE", '=', host::Valeur::chaine(societe)) == 0;
      r.droits = droits(*user);
      return r;
    });
    std::string cleUser = "u:" + *user;
    std::string cleAdresse = "a:" + req.remote_addr;
    if (!v.ok) {
      int n = 0;
      {
        std::lock_guard lock(m_);
        n = std::max(++echecs_[cleUser].nombre, ++echecs_[cleAdresse].nombre);
      }
      std::this_thread::sleep_for(delaiApres(n));
      // The same answer for an unknown user and a wrong password.
      erreur(res, 401, "wrong user or password");
      return;
    }
    if (!v.societeConnue) {
      erreur(res, 400, "unknown company '" + societe + "'");
      return;
    }
    auto c = std::make_shared<Connexion>();
    c->jeton = aleatoire(32);
    c->csrf = aleatoire(32);
    c->utilisateur = *user;
    c->societe = societe;
    c->droits = v.droits;
    c->dossier = config_.dossiers / aleatoire(8);
    c->vu = Horloge::now();
    std::error_code ec;
    fs::create_directories(c->dossier, ec);
    if (ec) {
      erreur(res, 500, "the session's folder cannot be made");
      return;
    }
    {
      std::lock_guard lock(m_);
      echecs_.erase(cleUser);
      echecs_.erase(cleAdresse);
      connexions_[c->jeton] = c;
    }
    std::string cookie =
        std::string(kCookie) + "=" + c->jeton + "; HttpOnly; SameSite=Strict; Path=/";
    if (config_.cookieSecurise) cookie += "; Secure";
    res.set_header("Set-Cookie", cookie);
    repondreJson(res, 200,
                 {{"csrf", c->csrf},
                  {"user", c->utilisateur},
                  {"company", c->societe},
                  {"rights", c->droits}});
  }

  // The sign-in of a request, its idle time renewed; nothing (the answer given) when there is
  // none, or when a request that changes something lacks the sign-in's CSRF token.
  std::shared_ptr<Connexion> connexion(const httplib::Request& req, httplib::Response& res) {
    std::string jeton = cookieDe(req);
    std::shared_ptr<Connexion> c;
    {
      std::lock_guard lock(m_);
      auto it = connexions_.find(jeton);
      if (it != connexions_.end()) {
        c = it->second;
        c->vu = Horloge::now();
      } else if (!jeton.empty() && expirees_.count(jeton) != 0) {
        erreur(res, 401, "session expired");
        return nullptr;
      }
    }
    if (!c) {
      erreur(res, 401, "not signed in");
      return nullptr;
    }
    if (req.method != "GET" && req.method != "HEAD" &&
        !egauxEnTempsConstant(req.get_header_value("X-CSRF-Token"), c->csrf)) {
      erreur(res, 403, "missing or wrong CSRF token (header X-CSRF-Token)");
      return nullptr;
    }
    // Rights are read again on every request: a user removed meanwhile is signed out.
    std::optional<std::string> droitsNow = avecSessionServeur(
        c->societe, c->utilisateur, [&](host::Session&) -> std::optional<std::string> {
          if (!existe(c->utilisateur)) return std::nullopt;
          return droits(c->utilisateur);
        });
    if (!droitsNow) {
      fermerConnexion(c->jeton, false);
      erreur(res, 401, "the user no longer exists");
      return nullptr;
    }
    {
      // Two requests of one sign-in may run at once.
      std::lock_guard lock(m_);
      c->droits = *droitsNow;
    }
    return c;
  }

  void signOut(const httplib::Request& req, httplib::Response& res) {
    auto c = connexion(req, res);
    if (!c) return;
    fermerConnexion(c->jeton, false);
    res.set_header("Set-Cookie", std::string(kCookie) +
                                     "=; HttpOnly; SameSite=Strict; Path=/; "
                                     "Max-Age=0");
    repondreJson(res, 200, json::object());
  }

  // --- Screens -------------------------------------------------------------------------------

  json reponseEcran(Ecran& e) {
    return {{"id", e.id}, {"state", json::parse(host::enJson(e.modele->etat()))}};
  }

  void ouvrirEcran(const httplib::Request& req, httplib::Response& res) {
    auto c = connexion(req, res);
    if (!c) return;
    auto j = corpsJson(req, res, config_.corpsMax);
    if (!j) return;
    std::vector<std::string> params;
    if (auto it = j->find("params"); it != j->end() && !it->is_null()) {
      if (!it->is_array()) return erreur(res, 400, "\"params\" must be a list of texts");
      for (const auto& p : *it) {
        auto t = commeTexte(p);
        if (!t) return erreur(res, 400, "\"params\" must be a list of texts");
        params.push_back(std::move(*t));
      }
    }
    auto module = texte(*j, "module", false, res);
    auto label = texte(*j, "label", false, res);
    auto name = texte(*j, "name", false, res);
    if (!module || !label || !name) return;
    bool parLibelle = !label->empty();
    if (parLibelle == !name->empty()) {
      return erreur(res, 400, "give \"module\" and \"label\", or \"name\"");
    }
    if (parLibelle && (!nomSur(*module) || !nomSur(*label))) {
      return erreur(res, 400, "\"module\" and \"label\" are names");
    }
    if (!parLibelle && !nomSur(*name)) return erreur(res, 400, "\"name\" is a screen's name");
    {
      std::lock_guard lock(m_);
      if (c->ecrans.size() >= config_.ecransParConnexion) {
        return erreur(res, 429,
                      "at most " + std::to_string(config_.ecransParConnexion) +
                          " screens open at once per sign-in: close one first");
      }
    }

    auto e = std::make_shared<Ecran>();
    e->id = aleatoire(12);
    e->connexion = c->jeton;
    try {
      e->db = host::ouvrirBase(config_.base, false);
      e->db->delaiAttente(config_.attente);
      e->session = std::make_unique<host::Session>(*e->db, e->ui, c->societe, c->utilisateur);
      e->session->setDataDir(config_.donnees);
      e->session->confiner(c->dossier);
      e->modele = std::make_unique<ModeleEcran>(*e->session);
      // Called on the screen's session thread while an action runs.
      e->modele->suivreProgression([ev = e->evenements](
                                       const std::optional<host::EtatProgression>& p) {
        if (!p) return;
        ev->publier(
            "progress",
            json{{"title", p->titre}, {"text", p->texte}, {"done", p->fait}, {"total", p->total}}
                .dump());
      });
    } catch (const std::exception& ex) {
      return erreur(res, 503, std::string("the screen cannot be opened: ") + ex.what());
    }
    std::string ce = parLibelle ? *module + " " + *label : *name;
    ModeleEcran::Ouverture o = ModeleEcran::Ouverture::Refusee;
    try {
      o = parLibelle ? e->modele->appeler(*module, *label, params)
                     : e->modele->ouvrir(*name, params);
    } catch (const std::exception& ex) {
      fermer(*e);
      return erreur(res, 503, ce + " could not be opened: " + ex.what());
    }
    if (o == ModeleEcran::Ouverture::Inconnue) {
      fermer(*e);
      return erreur(res, 404, "no screen or interface label " + ce);
    }
    if (o == ModeleEcran::Ouverture::PasUnEcran) {
      fermer(*e);
      return erreur(res, 400, ce + " is not a screen");
    }
    if (o == ModeleEcran::Ouverture::Refusee) {
      json etat = json::parse(host::enJson(e->modele->etat()));
      fermer(*e);
      return repondreJson(res, 403, {{"error", ce + " refused to open"}, {"state", etat}});
    }
    // A screen a menu opens through an interface label is opened only that way: the label
    // checks the user's rights first.
    if (!parLibelle && !e->modele->etat().fenetres.empty()) {
      std::string menu;
      try {
        menu = host::DescriptionEcran::de(config_.donnees, e->modele->etat().fenetres.front().ecran)
                   ->menu;
      } catch (const host::UException&) {
        menu.clear();
      }
      if (!menu.empty()) {
        fermer(*e);
        auto espace = menu.find(' ');
        return erreur(res, 403,
                      *name + " opens through its interface label: {\"module\":\"" +
                          menu.substr(0, espace) + "\",\"label\":\"" + menu.substr(espace + 1) +
                          "\"}, which checks the user's rights");
      }
    }
    e->vu = Horloge::now();
    json corps = reponseEcran(*e);
    {
      std::lock_guard lock(m_);
      ecrans_[e->id] = e;
      c->ecrans.insert(e->id);
    }
    repondreJson(res, 201, corps);
  }

  // The screen of a request's path, of its sign-in; nothing (the answer given) otherwise.
  std::shared_ptr<Ecran> ecran(const httplib::Request& req, httplib::Response& res,
                               const Connexion& c) {
    std::string id = req.matches[1];
    std::lock_guard lock(m_);
    auto it = ecrans_.find(id);
    if (it == ecrans_.end() || it->second->connexion != c.jeton) {
      if (ecransExpires_.count(id) != 0) {
        erreur(res, 404, "screen " + id + " expired: it was idle too long and was closed");
      } else {
        erreur(res, 404, "no screen " + id);
      }
      return nullptr;
    }
    it->second->vu = Horloge::now();
    return it->second;
  }

  void lireEcran(const httplib::Request& req, httplib::Response& res) {
    auto c = connexion(req, res);
    if (!c) return;
    auto e = ecran(req, res, *c);
    if (!e) return;
    std::lock_guard lock(e->m);
    if (e->ferme) return erreur(res, 404, "screen " + e->id + " was closed");
    repondreJson(res, 200, reponseEcran(*e));
  }

  void agir(const httplib::Request& req, httplib::Response& res) {
    auto c = connexion(req, res);
    if (!c) return;
    auto j = corpsJson(req, res, config_.corpsMax);
    if (!j) return;
    std::optional<std::string> ligne;
    if (j->contains("line")) {
      ligne = texte(*j, "line", true, res);
    } else {
      ligne = ligneAction(*j, res);
    }
    if (!ligne) return;
    std::string pourquoi;
    auto action = host::lireAction(*ligne, &pourquoi);
    if (!action) {
      return erreur(res, 400, pourquoi.empty() ? "an action is expected" : pourquoi);
    }
    if (j->contains("window")) {
      auto fenetre = texte(*j, "window", true, res);
      if (!fenetre) return;
      action->fenetre = *fenetre;
    }
    auto e = ecran(req, res, *c);
    if (!e) return;
    std::lock_guard lock(e->m);
    if (e->ferme) return erreur(res, 404, "screen " + e->id + " was closed");
    bool accepte = false;
    try {
      accepte = e->modele->agir(*action);
    } catch (const std::exception& ex) {
      // The database could not be written (locked past the wait): the action's transaction
      // rolled back; the screen cannot go on and is closed.
      json etat = json::parse(host::enJson(e->modele->etat()));
      retirer(*e);
      return repondreJson(
          res, 503, {{"error", std::string("the action failed: ") + ex.what()}, {"state", etat}});
    }
    json corps = reponseEcran(*e);
    corps["accepted"] = accepte;
    e->evenements->publier("state", corps["state"].dump());
    // A screen whose last window closed is gone.
    if (e->modele->etat().fenetres.empty()) retirer(*e);
    repondreJson(res, 200, corps);
  }

  void fermerEcran(const httplib::Request& req, httplib::Response& res) {
    auto c = connexion(req, res);
    if (!c) return;
    auto e = ecran(req, res, *c);
    if (!e) return;
    std::vector<std::string> abandonnes;
    {
      std::lock_guard lock(e->m);
      if (!e->ferme) abandonnes = e->modele->fermerTout();
      retirer(*e);
    }
    repondreJson(res, 200, {{"dropped", abandonnes}});
  }

  // A server-sent event stream of the screen: a "progress" event per change of the waiting box
  // while an action runs, a "state" event when it ends, a comment every 2 s meanwhile. A client
  // gone is seen at the next write, and its worker is free again.
  void evenements(const httplib::Request& req, httplib::Response& res) {
    auto c = connexion(req, res);
    if (!c) return;
    auto e = ecran(req, res, *c);
    if (!e) return;
    std::shared_ptr<Evenements> ev = e->evenements;
    uint64_t depuis = 0;
    {
      std::lock_guard lock(ev->m);
      depuis = ev->suivant;
    }
    res.status = 200;
    res.set_chunked_content_provider(
        "text/event-stream",
        [ev, depuis, premier = true](size_t, httplib::DataSink& sink) mutable {
          std::string sortie = premier ? ": connected\n\n" : "";
          premier = false;
          bool fin = false;
          {
            std::unique_lock lock(ev->m);
            if (sortie.empty()) {
              ev->cv.wait_for(lock, std::chrono::seconds(2),
                              [&] { return ev->fin || ev->suivant > depuis; });
            }
            for (const auto& [numero, texte] : ev->file) {
              if (numero >= depuis) sortie += texte;
            }
            depuis = ev->suivant;
            fin = ev->fin;
          }
          if (sortie.empty()) sortie = ": keep-alive\n\n";
          if (!sink.write(sortie.data(), sortie.size())) return false;
          if (fin) sink.done();
          return true;
        },
        [flux = flux_](bool) { --*flux; });
    ++*flux_;
  }

  // --- Files of a sign-in ---------------------------------------------------------------------

  // A file's name as a person gives it: one name, letters, digits, ".", "_", "-", not hidden.
  static bool nomDeFichier(const std::string& nom) {
    return !nom.empty() && nom.size() <= 100 && nom.front() != '.' &&
           std::all_of(nom.begin(), nom.end(), [](char c) {
             return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' ||
                    c == '-';
           });
  }

  // The files of the sign-in's folder a page may download, by their path in it ("a/b.pdf").
  static std::vector<std::string> fichiers(const Connexion& c) {
    static const std::set<std::string> genres{".pdf", ".xlsx", ".xls", ".txt", ".csv", ".tsv"};
    std::vector<std::string> noms;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(c.dossier, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
      if (genres.count(it->path().extension().string()) == 0) continue;
      noms.push_back(it->path().lexically_relative(c.dossier).generic_string());
    }
    std::sort(noms.begin(), noms.end());
    return noms;
  }

  // One import file into the sign-in's folder: a form's field "file", or the body itself with
  // its name in "?name=". The answer names it as the import window's chooser takes it.
  void televerser(const httplib::Request& req, httplib::Response& res) {
    auto c = connexion(req, res);
    if (!c) return;
    std::string nom;
    const std::string* contenu = &req.body;
    httplib::MultipartFormData fichier;
    if (req.is_multipart_form_data()) {
      if (!req.has_file("file")) return erreur(res, 400, "the form has no field \"file\"");
      fichier = req.get_file_value("file");
      nom = fichier.filename;
      contenu = &fichier.content;
    } else {
      nom = req.get_param_value("name");
    }
    nom = fs::path(nom).filename().string();
    if (!nomDeFichier(nom)) {
      return erreur(res, 400,
                    "the file's name must be letters, digits, '.', '_' or '-' (not '" + nom + "')");
    }
    if (contenu->size() > config_.televersementMax) {  // a form's file, or the body
      return erreur(
          res, 413,
          "the file is larger than " + std::to_string(config_.televersementMax >> 20) + " MB");
    }
    fs::path chemin = c->dossier / nom;
    fs::path partiel = c->dossier / ("." + nom + ".part");
    {
      std::ofstream out(partiel, std::ios::binary | std::ios::trunc);
      out.write(contenu->data(), static_cast<std::streamsize>(contenu->size()));
      if (!out) {
        std::error_code ec;
        fs::remove(partiel, ec);
        return erreur(res, 500, "the file could not be written");
      }
    }
    std::error_code ec;
    fs::rename(partiel, chemin, ec);
    if (ec) return erreur(res, 500, "the file could not be written");
    repondreJson(res, 201, {{"name", nom}, {"size", contenu->size()}});
  }

  void listerFichiers(const httplib::Request& req, httplib::Response& res) {
    auto c = connexion(req, res);
    if (!c) return;
    json liste = json::array();
    for (const auto& nom : fichiers(*c)) {
      std::error_code ec;
      liste.push_back({{"name", nom}, {"size", fs::file_size(c->dossier / nom, ec)}});
    }
    repondreJson(res, 200, {{"files", liste}});
  }

  // Only a name the listing gives reaches the file system.
  void telecharger(const httplib::Request& req, httplib::Response& res) {
    auto c = connexion(req, res);
    if (!c) return;
    std::string nom = req.matches[1];
    if (nom.find("..") != std::string::npos || nom.find('\\') != std::string::npos) {
      return erreur(res, 400, "a file's name from the list is expected");
    }
    auto noms = fichiers(*c);
    if (std::find(noms.begin(), noms.end(), nom) == noms.end()) {
      return erreur(res, 404, "no file " + nom + " in this session");
    }
    std::ifstream in(c->dossier / nom, std::ios::binary);
    std::ostringstream contenu;
    contenu << in.rdbuf();
    static const std::map<std::string, std::string> types{
        {".pdf", "application/pdf"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".xls", "application/vnd.ms-excel"},
        {".txt", "text/plain; charset=utf-8"},
        {".csv", "text/csv; charset=utf-8"},
        {".tsv", "text/tab-separated-values; charset=utf-8"}};
    std::string extension = fs::path(nom).extension().string();
    res.status = 200;
    res.set_header("Content-Disposition",
                   "attachment; filename=\"" + fs::path(nom).filename().string() + "\"");
    res.set_content(contenu.str(), types.at(extension));
  }

  void description(const httplib::Request& req, httplib::Response& res) {
    auto c = connexion(req, res);
    if (!c) return;
    std::string nom = req.matches[1];
    if (!nomSur(nom)) return erreur(res, 400, "a screen's name is expected");
    if (!fs::exists(config_.donnees / "screens" / (nom + ".json"))) {
      return erreur(res, 404, "no screen description " + nom);
    }
    try {
      auto d = host::DescriptionEcran::de(config_.donnees, nom);
      res.status = 200;
      res.set_content(host::descriptionEnJson(*d), "application/json");
    } catch (const host::UException&) {
      erreur(res, 500, "the description of " + nom + " cannot be read");
    }
  }

  // --- Closing -------------------------------------------------------------------------------

  // Closes a screen's windows and ends its session. REQUIRES: `e.m` not held by another.
  void fermer(Ecran& e) {
    if (e.ferme) return;
    e.ferme = true;
    e.evenements->finir();
    try {
      if (e.modele) e.modele->fermerTout();
    } catch (const std::exception&) {
      // A screen that cannot even close is dropped all the same: its transactions roll back.
    }
    e.modele.reset();
    e.session.reset();
    e.db.reset();
  }

  // Closes a screen (its lock held by the caller) and forgets it; an expired one is remembered
  // as such, for the requests that still name it.
  void retirer(Ecran& e, bool expire = false) {
    fermer(e);
    std::lock_guard lock(m_);
    ecrans_.erase(e.id);
    if (expire) ecransExpires_.insert(e.id);
    auto it = connexions_.find(e.connexion);
    if (it != connexions_.end()) it->second->ecrans.erase(e.id);
  }

  void fermerConnexion(const std::string& jeton, bool expiree) {
    std::shared_ptr<Connexion> c;
    std::vector<std::shared_ptr<Ecran>> siens;
    {
      std::lock_guard lock(m_);
      auto it = connexions_.find(jeton);
      if (it == connexions_.end()) return;
      c = it->second;
      connexions_.erase(it);
      if (expiree) expirees_.insert(jeton);
      for (const auto& id : c->ecrans) {
        auto e = ecrans_.find(id);
        if (e == ecrans_.end()) continue;
        siens.push_back(e->second);
        ecrans_.erase(e);
        if (expiree) ecransExpires_.insert(id);
      }
    }
    for (auto& e : siens) {
      std::lock_guard lock(e->m);
      fermer(*e);
    }
    std::error_code ec;
    fs::remove_all(c->dossier, ec);
  }

  // Every second: screens and sign-ins idle past the idle time are closed.
  void veiller() {
    std::unique_lock lock(m_);
    while (!arret_) {
      cv_.wait_for(lock, std::chrono::milliseconds(250));
      if (arret_) break;
      auto limite = Horloge::now() - config_.inactivite;
      std::vector<std::string> connexions;
      std::vector<std::shared_ptr<Ecran>> ecrans;
      for (const auto& [jeton, c] : connexions_) {
        if (c->vu < limite) connexions.push_back(jeton);
      }
      for (const auto& [id, e] : ecrans_) {
        if (e->vu < limite) ecrans.push_back(e);
      }
      lock.unlock();
      for (const auto& jeton : connexions) fermerConnexion(jeton, true);
      for (auto& e : ecrans) {
        // A request working the screen now keeps it alive.
        std::unique_lock travail(e->m, std::try_to_lock);
        if (!travail.owns_lock() || e->ferme) continue;
        retirer(*e, true);
      }
      lock.lock();
    }
  }

  void toutFermer() {
    std::vector<std::string> jetons;
    {
      std::lock_guard lock(m_);
      for (const auto& [jeton, c] : connexions_) jetons.push_back(jeton);
    }
    for (const auto& j : jetons) fermerConnexion(j, false);
    std::vector<std::shared_ptr<Ecran>> restants;
    {
      std::lock_guard lock(m_);
      for (auto& [id, e] : ecrans_) restants.push_back(e);
      ecrans_.clear();
    }
    for (auto& e : restants) {
      std::lock_guard lock(e->m);
      fermer(*e);
    }
    std::error_code ec;
    fs::remove(config_.dossiers, ec);  // only when empty: a folder given may hold other things
  }

  // --- Views ---------------------------------------------------------------------------------

  // Runs `f` in a session of the sign-in's own, on a connection of its own, so that views run
  // side by side with the screens and with each other. A view reads one moment (`lecture`): its
  // figures are those of one state of the database, whatever commits meanwhile.
  template <class F>
  void avecVue(const Connexion& c, httplib::Response& res, bool lecture, F f) {
    std::string societe, utilisateur;
    {
      std::lock_guard lock(m_);
      societe = c.societe;
      utilisateur = c.utilisateur;
    }
    try {
      auto base = host::ouvrirBase(config_.base, false);
      host::Database& db = *base;
      db.delaiAttente(config_.attente);
      host::ScriptedDriver ui;
      host::Session session(db, ui, societe, utilisateur);
      session.setDataDir(config_.donnees);
      host::Session::Scope scope(session);
      std::optional<host::Lecture> moment;
      if (lecture) moment.emplace(db);
      f(session);
    } catch (const std::exception& ex) {
      erreur(res, 503, std::string("the view cannot be read now: ") + ex.what());
    }
  }

  void projets(const httplib::Request& req, httplib::Response& res) {
    auto c = connexion(req, res);
    if (!c) return;
    avecVue(*c, res, true, [&](host::Session& session) {
      repondreVue(res, control::projetsEnJson(control::vueProjets(session)));
    });
  }

  void lignes(const httplib::Request& req, httplib::Response& res) {
    auto c = connexion(req, res);
    if (!c) return;
    control::DemandeLignes d{req.get_param_value("project"), req.get_param_value("budget"),
                             req.get_param_value("level")};
    if (!d.projet.empty() && !d.budget.empty()) {
      return erreur(res, 400, "give project=CODE or budget=CODE, not both");
    }
    if (!d.niveau.empty()) {
      auto n = frame::niveauNomme(d.niveau);
      if (!n || *n == frame::Niveau::Ok) {
        return erreur(res, 400, "level= is attention, critical or overrun, not '" + d.niveau + "'");
      }
    }
    avecVue(*c, res, true, [&](host::Session& session) {
      control::VueLignes vue = control::vueLignes(session, d);
      if (!vue.erreur.empty()) return erreur(res, 404, vue.erreur);
      repondreVue(res, control::enJson(vue));
    });
  }

  void expliquer(const httplib::Request& req, httplib::Response& res) {
    auto c = connexion(req, res);
    if (!c) return;
    std::string ident = req.matches[1];
    avecVue(*c, res, true, [&](host::Session& session) {
      control::Explication e = control::expliquer(session, ident);
      if (!e.erreur.empty()) return erreur(res, 404, e.erreur);
      repondreVue(res, e.donnees);
    });
  }

  void liens(const httplib::Request& req, httplib::Response& res) {
    auto c = connexion(req, res);
    if (!c) return;
    std::string kind = req.get_param_value("kind");
    std::string numero = req.get_param_value("number");
    if (kind.empty() || numero.empty()) {
      return erreur(res, 400, "give kind=CF|BF|FF and number=NUMBER");
    }
    avecVue(*c, res, true, [&](host::Session& session) {
      control::LiensPiece vue = control::liensPiece(session, kind, numero);
      if (!vue.piece.trouve()) {
        // A kind not known is the request's fault; a number that names nothing, a missing piece.
        return erreur(res, vue.piece.sorteInconnue ? 400 : 404, vue.piece.erreur);
      }
      repondreVue(res, control::enJson(vue));
    });
  }

  // The audit, of every line or of `line=` (an identifier or BUDGET/N); with `reparer`, the
  // repair of what can be repaired, for a user allowed to modify ("M").
  void controler(const httplib::Request& req, httplib::Response& res, bool reparer) {
    auto c = connexion(req, res);
    if (!c) return;
    if (reparer) {
      std::string droits;
      {
        std::lock_guard lock(m_);
        droits = c->droits;
      }
      if (droits.find('M') == std::string::npos) {
        return erreur(res, 403, "repairing the figures needs the right to modify (M)");
      }
    }
    std::string ligne = req.get_param_value("line");
    // The audit weighs each line inside a transaction it rolls back: it cannot run inside a read
    // of one moment.
    avecVue(*c, res, false, [&](host::Session& session) {
      std::optional<std::string> seule;
      if (!ligne.empty()) {
        control::Nomme n = control::ligneParCode(ligne);
        if (!n.trouve()) return erreur(res, 404, n.erreur);
        seule = n.ident;
      }
      control::Audit audit = control::auditer(session, seule);
      if (!audit.erreur.empty()) return erreur(res, 503, audit.erreur);
      if (!reparer) return repondreVue(res, control::enJson(audit, nullptr));
      control::Reparation r;
      if (!audit.propre()) r = control::reparer(session, audit);
      repondreVue(res, control::enJson(audit, &r));
    });
  }

  // --- Routes --------------------------------------------------------------------------------

  void routes() {
    size_t fils = config_.fils;
    svr_.new_task_queue = [fils] { return new httplib::ThreadPool(fils); };
    // The store of the request reader bounds every body by the largest one, an upload's (a form
    // around it takes a little more); the other requests' bodies are bounded where they are read
    // (corpsJson).
    svr_.set_payload_max_length(std::max(config_.corpsMax, config_.televersementMax + (64 << 10)));
    svr_.set_keep_alive_max_count(100);
    svr_.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Security-Policy", "default-src 'self'");
      res.set_header("X-Content-Type-Options", "nosniff");
      res.set_header("Referrer-Policy", "same-origin");
      res.set_header("Cache-Control", "no-store");
    });
    svr_.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
          erreur(res, 500, "the server failed to answer this request");
        });
    svr_.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (!res.body.empty()) return;
      if (res.status == 413 && req.path == "/api/uploads") {
        erreur(res, 413,
               "the file is larger than " + std::to_string(config_.televersementMax >> 20) + " MB");
      } else if (res.status == 413) {
        erreur(res, 413, "the request body is too large");
      } else if (res.status == 400) {
        erreur(res, 400,
               "the request could not be read (a POST carries a Content-Length, 0 when empty)");
      } else if (res.status == 404) {
        erreur(res, 404, "no such resource");
      } else if (res.status == 405) {
        erreur(res, 405, "method not allowed here");
      }
    });
    using R = const httplib::Request&;
    using S = httplib::Response&;
    // The page: three files of its folder, by fixed names; nothing else of the request reaches
    // the file system.
    for (const auto& [chemin, fichier, genre] :
         {std::tuple{"/", "index.html", "text/html; charset=utf-8"},
          std::tuple{"/app.js", "app.js", "text/javascript; charset=utf-8"},
          std::tuple{"/style.css", "style.css", "text/css; charset=utf-8"}}) {
      svr_.Get(chemin,
               [this, fichier = std::string(fichier), genre = std::string(genre)](R, S res) {
                 std::ifstream in(config_.page / fichier, std::ios::binary);
                 if (config_.page.empty() || !in) {
                   return erreur(res, 404, "the page is not installed (" + fichier + " missing)");
                 }
                 std::ostringstream texte;
                 texte << in.rdbuf();
                 res.set_content(texte.str(), genre);
               });
    }
    svr_.Get("/favicon.ico", [](R, S res) { res.status = 204; });
    svr_.Post("/api/session", [this](R req, S res) { signIn(req, res); });
    svr_.Delete("/api/session", [this](R req, S res) { signOut(req, res); });
    svr_.Post("/api/screens", [this](R req, S res) { ouvrirEcran(req, res); });
    svr_.Get(R"(/api/screens/([0-9a-f]+))", [this](R req, S res) { lireEcran(req, res); });
    svr_.Delete(R"(/api/screens/([0-9a-f]+))", [this](R req, S res) { fermerEcran(req, res); });
    svr_.Post(R"(/api/screens/([0-9a-f]+)/actions)", [this](R req, S res) { agir(req, res); });
    svr_.Get(R"(/api/screens/([0-9a-f]+)/events)", [this](R req, S res) { evenements(req, res); });
    svr_.Get(R"(/api/descriptions/([^/]+))", [this](R req, S res) { description(req, res); });
    svr_.Get("/api/projects", [this](R req, S res) { projets(req, res); });
    svr_.Get("/api/lines", [this](R req, S res) { lignes(req, res); });
    svr_.Get(R"(/api/lines/([^/]+)/explain)", [this](R req, S res) { expliquer(req, res); });
    svr_.Get("/api/links", [this](R req, S res) { liens(req, res); });
    svr_.Get("/api/check", [this](R req, S res) { controler(req, res, false); });
    svr_.Post("/api/check/fix", [this](R req, S res) { controler(req, res, true); });
    svr_.Post("/api/uploads", [this](R req, S res) { televerser(req, res); });
    svr_.Get("/api/files", [this](R req, S res) { listerFichiers(req, res); });
    svr_.Get(R"(/api/files/(.+))", [this](R req, S res) { telecharger(req, res); });
  }

  ConfigServeur config_;
  httplib::Server svr_;
  int port_ = -1;

  mutable std::mutex m_;
  std::condition_variable cv_;
  bool arret_ = false;
  // Event streams being served: each holds a worker until its client leaves or its screen ends.
  std::shared_ptr<std::atomic<size_t>> flux_ = std::make_shared<std::atomic<size_t>>(0);
  std::map<std::string, std::shared_ptr<Connexion>> connexions_;
  std::map<std::string, std::shared_ptr<Ecran>> ecrans_;
  std::map<std::string, Echecs> echecs_;
  std::set<std::string> expirees_;
  std::set<std::string> ecransExpires_;

  std::mutex base_;  // the server's own connection, one request at a time
  std::unique_ptr<host::Database> db_;
};

Serveur::Serveur(ConfigServeur config) : impl_(std::make_unique<Impl>(std::move(config))) {}
Serveur::~Serveur() = default;
bool Serveur::ecouter(std::string& erreur) {
  return impl_->ecouter(erreur);
}
int Serveur::port() const {
  return impl_->port();
}
void Serveur::servir() {
  impl_->servir();
}
void Serveur::arreter() {
  impl_->arreter();
}
size_t Serveur::fluxOuverts() const {
  return impl_->fluxOuverts();
}
size_t Serveur::ecransOuverts() const {
  return impl_->ecransOuverts();
}
size_t Serveur::connexionsOuvertes() const {
  return impl_->connexionsOuvertes();
}

}  // namespace quarvo::web
