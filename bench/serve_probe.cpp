// A load probe of `quarvo serve`, on the loopback address and bounded in count and time: twenty
// users, one client each, each opening the link document of its own budget line, entering an
// order and saving it, ten rounds, while a twenty-first user follows an imputation's progress.
// It checks that every save landed once and that the figures audit clean, and prints the median
// and 95th-percentile time of each action.
//
//   serve_probe [ROUNDS]        (10 by default)
#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "app/FiguresCommand.h"
#include "app/GenerateCommand.h"
#include "app/Workspace.h"
#include "host/table/Table.h"
#include "host/ui/ScriptedDriver.h"
#include "web/Serveur.h"
#include "web/Utilisateurs.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Horloge = std::chrono::steady_clock;
using namespace quarvo;

// Each of these users opens its own budget line; one user more is created to follow the
// imputation.
constexpr int kUtilisateurs = 20;
// Orders generated per project; the piece count given to the generator is this times the project
// count.
constexpr int kCommandesParAffaire = 40;

// Durations recorded from all client threads at once, grouped by action name.
struct Mesures {
  std::mutex m;
  std::map<std::string, std::vector<double>> parAction;  // milliseconds
  // Measures from `debut` to now and appends it under the lock, so concurrent users do not race on
  // the map.
  void noter(const std::string& action, Horloge::time_point debut) {
    double ms = std::chrono::duration<double, std::milli>(Horloge::now() - debut).count();
    std::lock_guard lock(m);
    parAction[action].push_back(ms);
  }
};

// One signed-in HTTP client: the session cookie and CSRF token from sign-in go into the headers of
// every later request.
struct Client {
  httplib::Client http;
  std::string cookie;
  std::string csrf;
  // The long read and write timeouts let a slow save or imputation under load still count as an
  // answer, not a failure.
  explicit Client(int port) : http("127.0.0.1", port) {
    http.set_read_timeout(120, 0);
    http.set_write_timeout(120, 0);
    http.set_connection_timeout(30, 0);
  }
  httplib::Headers entetes() const { return {{"Cookie", cookie}, {"X-CSRF-Token", csrf}}; }
  // All probe users share one password; any answer other than 200 is reported with its status and
  // body, or with the transport error.
  bool signIn(const std::string& user) {
    auto r = http.Post("/api/session", json{{"user", user}, {"password", "sonde"}}.dump(),
                       "application/json");
    if (!r || r->status != 200) {
      std::cerr << "sign-in of " << user << ": "
                << (r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error()))
                << "\n";
      return false;
    }
    std::string c = r->get_header_value("Set-Cookie");
    // Only the `name=value` part before the first ';' is sent back; the cookie's attributes are
    // dropped.
    cookie = c.substr(0, c.find(';'));
    csrf = json::parse(r->body)["csrf"];
    return true;
  }
  // Gives nothing on a transport error or any status of 300 or more; otherwise the parsed JSON
  // body.
  std::optional<json> post(const std::string& path, const json& corps) {
    auto r = http.Post(path.c_str(), entetes(), corps.dump(), "application/json");
    if (!r || r->status >= 300) return std::nullopt;
    return json::parse(r->body);
  }
  // Plays one action; whether it was accepted. `dernier` keeps the answer.
  bool jouer(const std::string& id, const std::string& ligne) {
    auto r = post("/api/screens/" + id + "/actions", {{"line", ligne}});
    dernier = r ? *r : json();
    return r && (*r)["accepted"].get<bool>();
  }
  json dernier;
};

// Nearest-rank quantile of a copy of `v`: with 10 values and q = 0.95, 0.95 × 9 + 0.5 = 9.05, so
// index 9, the largest; with q = 0.5 the index is 5. An empty series gives 0.
double rang(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  // A round count that is not a number reads as 0 and is raised to 1.
  int tours = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  // A directory named after the process id, so that probes run at once do not share a database.
  fs::path dossier = fs::temp_directory_path() / fmt::format("quarvo-probe-{}", ::getpid());
  fs::create_directories(dossier);
  fs::path base = dossier / "probe.db";

  // The data: the demo, one project per user and one more for the imputation followed.
  auto ws = app::Workspace::init(base);
  ws->seedDemo();
  host::ScriptedDriver ui;
  host::Session& session = ws->startSession(ui, "DEMO", "demo");
  // The scope stays open for all of main, so the generation, the link count and the audit after
  // the run use this session.
  host::Session::Scope scope(session);
  app::GenerateOptions g;
  g.projects = kUtilisateurs + 1;
  g.pieces = g.projects * kCommandesParAffaire;
  g.lines = 1;
  g.services = 1;
  app::generate(session, g);
  // Users sonde01 to sonde21: the first twenty play the rounds, the last one follows the
  // imputation.
  for (int u = 0; u <= kUtilisateurs; ++u) {
    web::ajouterUtilisateur(fmt::format("sonde{:02d}", u + 1), "sonde", std::string("VCMSAI"));
  }
  // Each user's line and budget: the one line of its project.
  std::vector<std::pair<std::string, std::string>> lignes;
  // Only the first twenty projects (GEN000001 to GEN000020) are looked up; GEN000021 is left to
  // the follower.
  for (int u = 0; u < kUtilisateurs; ++u) {
    host::Table aflbud(nullptr, "VOVOVA", "AFLBUD", "SONDE");
    aflbud.chercher(3, "AFAFFA_CODE", '=', host::Valeur::chaine(fmt::format("GEN{:06d}", u + 1)));
    lignes.emplace_back(aflbud.valeur("AFEBUD_IDENT").toChaine(),
                        aflbud.valeur("IDENT").toChaine());
  }

  web::ConfigServeur config;
  config.base = base;
  config.donnees = app::dataDir();
  // Port 0 lets the system choose a free port; `port()` is read only after `ecouter` has bound it.
  config.port = 0;
  config.dossiers = dossier / "web";
  web::Serveur serveur(config);
  std::string erreur;
  if (!serveur.ecouter(erreur)) {
    std::cerr << erreur << "\n";
    return 2;
  }
  // The server runs on its own thread until `arreter` is called after every client has joined.
  std::thread fil([&serveur] { serveur.servir(); });
  int port = serveur.port();

  Mesures mesures;
  std::atomic<int> enregistrees{0};
  std::atomic<int> echecs{0};
  // One user's run: sign in, then each round opens its line's link document, adds a line, enters
  // an order, saves and closes.
  auto utilisateur = [&](int u) {
    Client c(port);
    auto debut = Horloge::now();
    if (!c.signIn(fmt::format("sonde{:02d}", u + 1))) {
      std::cerr << "user " << u + 1 << " could not sign in\n";
      // Counts the failure and ends this user's run.
      return void(++echecs);
    }
    mesures.noter("sign-in", debut);
    for (int tour = 0; tour < tours; ++tour) {
      // The user's project's orders, one per round.
      std::string commande = fmt::format("GC{:08d}", tour * g.projects + u + 1);
      debut = Horloge::now();
      auto ouvert =
          c.post("/api/screens", {{"module", "QUARVO"},
                                  {"label", "GESTION"},
                                  {"params", {lignes[u].first, lignes[u].second, "VMCA"}}});
      // A screen that does not open ends the user's remaining rounds, not just this one.
      if (!ouvert) return void(++echecs);
      mesures.noter("open the link document", debut);
      std::string id = (*ouvert)["id"];
      debut = Horloge::now();
      bool ok = c.jouer(id, "new LST");
      mesures.noter("new line", debut);
      // The new line is the list's current one, after the pieces linked in earlier rounds.
      std::string rangee = "1";
      if (ok && c.dernier["state"]["windows"][0]["lists"]["LST"]["current"].is_number()) {
        rangee =
            std::to_string(c.dernier["state"]["windows"][0]["lists"]["LST"]["current"].get<int>());
      }
      debut = Horloge::now();
      // The chain on `ok` skips the remaining steps of a round once one is refused.
      ok = ok && c.jouer(id, "cell LST " + rangee + " LST_C1 " + commande);
      mesures.noter("enter a piece", debut);
      debut = Horloge::now();
      ok = ok && c.jouer(id, "press B_VALID_DOC");
      mesures.noter("save", debut);
      debut = Horloge::now();
      // The screen is closed whether or not the round succeeded.
      c.http.Delete(("/api/screens/" + id).c_str(), c.entetes());
      mesures.noter("close", debut);
      if (ok) {
        ++enregistrees;
      } else {
        ++echecs;
        // The lock keeps the failure lines of concurrent users from mixing on stderr.
        std::lock_guard lock(mesures.m);
        std::cerr << "user " << u + 1 << " round " << tour + 1 << ": "
                  << c.dernier.dump().substr(0, 400) << "\n";
      }
    }
  };

  // The twenty-first user imputes the last project's orders and follows the progress.
  std::atomic<int> evenements{0};
  auto suivi = [&] {
    Client c(port);
    if (!c.signIn(fmt::format("sonde{:02d}", kUtilisateurs + 1))) return void(++echecs);
    auto ouvert = c.post("/api/screens", {{"module", "QUARVO"}, {"label", "IMPUTER"}});
    if (!ouvert) return void(++echecs);
    std::string id = (*ouvert)["id"];
    std::atomic<bool> fini{false};
    // Reads the screen's event stream on a second connection that carries only the cookie.
    std::thread flux([&] {
      httplib::Client http("127.0.0.1", port);
      httplib::Headers h{{"Cookie", c.cookie}};
      http.Get(("/api/screens/" + id + "/events").c_str(), h, [&](const char* data, size_t n) {
        std::string morceau(data, n);
        // Counts every progress event header in each chunk received.
        for (size_t at = morceau.find("event: progress"); at != std::string::npos;
             at = morceau.find("event: progress", at + 1)) {
          ++evenements;
        }
        // Returning false stops reading once the imputation is done.
        return !fini.load();
      });
    });
    auto debut = Horloge::now();
    bool ok = c.jouer(id, "set VAFFA_TOUTES U") &&
              c.jouer(id, fmt::format("set VAFFA_CODE GEN{:06d}", kUtilisateurs + 1)) &&
              c.jouer(id, "press AVANCER") && c.jouer(id, "answer 1");
    mesures.noter("point an imputation", debut);
    debut = Horloge::now();
    ok = ok && c.jouer(id, "press VALID") && c.jouer(id, "answer Oui");
    mesures.noter("impute", debut);
    if (!ok) ++echecs;
    // `fini` is set before the screen is deleted, so the stream callback stops at its next chunk
    // and `flux.join` can return.
    fini = true;
    c.http.Delete(("/api/screens/" + id).c_str(), c.entetes());
    flux.join();
  };

  auto debut = Horloge::now();
  std::vector<std::thread> clients;
  clients.emplace_back(suivi);
  // The follower starts first, then the twenty users, all at once.
  for (int u = 0; u < kUtilisateurs; ++u) clients.emplace_back(utilisateur, u);
  for (auto& t : clients) t.join();
  double total = std::chrono::duration<double>(Horloge::now() - debut).count();
  // The server is stopped before the database is read, so the counts below see only finished
  // saves.
  serveur.arreter();
  fil.join();

  // Every save landed once; the figures audit clean.
  int liens = 0;
  // Each successful save should leave exactly one link row on its user's line, so the total must
  // equal users × rounds.
  for (const auto& [budget, ligne] : lignes) {
    host::Table quarvo(nullptr, "VOVOVA", "QUARVO", "SONDE");
    quarvo.chercher(3, "AFLBUD_IDENT", '=', host::Valeur::chaine(ligne));
    quarvo.ouvrir();
    while (quarvo.lire(1) == 0) ++liens;
  }
  std::ostringstream audit;
  int propre = app::runCheck(session, std::nullopt, false, false, audit);

  std::cout << fmt::format("{} users x {} rounds + 1 imputation followed, {:.1f} s\n",
                           kUtilisateurs, tours, total);
  std::cout << fmt::format("{:<26} {:>6} {:>10} {:>10}\n", "action", "count", "median ms",
                           "p95 ms");
  for (const auto& [action, v] : mesures.parAction) {
    std::cout << fmt::format("{:<26} {:>6} {:>10.1f} {:>10.1f}\n", action, v.size(), rang(v, 0.5),
                             rang(v, 0.95));
  }
  std::cout << fmt::format(
      "saves {} of {}, link rows on the users' lines {}, failures {}, "
      "progress events {}, check {}\n",
      enregistrees.load(), kUtilisateurs * tours, liens, echecs.load(), evenements.load(),
      propre == 0 ? "clean" : "NOT CLEAN");
  std::error_code ec;
  // The error_code overload keeps a failure to remove the directory from throwing.
  fs::remove_all(dossier, ec);
  // Passes only if every save landed and left one link, nothing failed, the audit is clean and at
  // least two progress events arrived.
  bool bon = enregistrees == kUtilisateurs * tours && liens == kUtilisateurs * tours &&
             echecs == 0 && propre == 0 && evenements >= 2;
  return bon ? 0 : 1;
}
