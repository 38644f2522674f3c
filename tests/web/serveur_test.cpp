#include "web/Serveur.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/ExplainCommand.h"
#include "app/FiguresCommand.h"
#include "app/GenerateCommand.h"
#include "app/LinesCommand.h"
#include "app/WhereCommand.h"
#include "app/Workspace.h"
#include "host/table/Bases.h"
#include "host/table/Database.h"
#include "support/Audit.h"
#include "support/Programme.h"
#include "support/TestSession.h"
#include "web/Utilisateurs.h"

namespace quarvo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A server on the test's demo database, on a free loopback port, serving from a thread of its
// own; users "demo" (every right) and "lecteur" (seeing only) sign in with "secret".
class ServeurTest : public ::testing::Test {
 protected:
  void demarrer(std::chrono::seconds inactivite = std::chrono::seconds(1800)) {
    ASSERT_EQ(web::ajouterUtilisateur("demo", "secret", std::string("VCMSAI")), web::Issue::Fait);
    ASSERT_EQ(web::ajouterUtilisateur("lecteur", "secret", std::string("V")), web::Issue::Fait);
    web::ConfigServeur c;
    c.base = t_.db().path();
    c.donnees = app::dataDir();
    c.page = app::pageDir();
    c.port = 0;
    c.inactivite = inactivite;
    c.dossiers = t_.dir() / "web";
    c.premierDelai = std::chrono::milliseconds(400);
    c.delaiMax = std::chrono::milliseconds(1600);
    c.attente = std::chrono::seconds(1);
    c.televersementMax = 2 << 20;
    serveur_ = std::make_unique<web::Serveur>(c);
    std::string erreur;
    ASSERT_TRUE(serveur_->ecouter(erreur)) << erreur;
    fil_ = std::thread([this] { serveur_->servir(); });
  }
  void TearDown() override {
    if (serveur_) serveur_->arreter();
    if (fil_.joinable()) fil_.join();
  }

  // A browser: its own cookie and token.
  struct Client {
    httplib::Client http;
    std::string cookie;
    std::string csrf;
    explicit Client(int port) : http("127.0.0.1", port) {
      // A long job answers when it ends (an imputation on a server's database, the sanitizers'
      // build): the page waits for it as a browser does.
      http.set_read_timeout(std::chrono::seconds(120));
    }
    httplib::Headers entetes(bool jeton = true) const {
      httplib::Headers h;
      if (!cookie.empty()) h.emplace("Cookie", cookie);
      if (jeton && !csrf.empty()) h.emplace("X-CSRF-Token", csrf);
      return h;
    }
    httplib::Result post(const std::string& path, const json& corps, bool jeton = true) {
      return http.Post(path.c_str(), entetes(jeton), corps.dump(), "application/json");
    }
    httplib::Result get(const std::string& path) { return http.Get(path.c_str(), entetes()); }
    httplib::Result del(const std::string& path) { return http.Delete(path.c_str(), entetes()); }
    int signIn(const std::string& user, const std::string& password) {
      auto r = http.Post("/api/session", json{{"user", user}, {"password", password}}.dump(),
                         "application/json");
      if (!r) return 0;
      if (r->status == 200) {
        std::string c = r->get_header_value("Set-Cookie");
        cookie = c.substr(0, c.find(';'));
        csrf = json::parse(r->body)["csrf"];
      }
      return r->status;
    }
    // Opens a screen; its id, or "" with the answer in `dernier`.
    std::string ouvrir(const json& corps) {
      auto r = post("/api/screens", corps);
      dernier = r ? r->body : "";
      statut = r ? r->status : 0;
      return r && r->status == 201 ? json::parse(r->body)["id"].get<std::string>() : "";
    }
    // Plays one script line; whether it was accepted.
    bool jouer(const std::string& id, const std::string& ligne) {
      auto r = post("/api/screens/" + id + "/actions", {{"line", ligne}});
      dernier = r ? r->body : "";
      statut = r ? r->status : 0;
      return r && r->status == 200 && json::parse(r->body)["accepted"].get<bool>();
    }
    std::string dernier;
    int statut = 0;
  };

  json gestion(const std::string& budget, const std::string& ligne) {
    return {{"module", "QUARVO"}, {"label", "GESTION"}, {"params", {budget, ligne, "VMCA"}}};
  }

  test::TestSession t_{true};
  std::unique_ptr<web::Serveur> serveur_;
  std::thread fil_;
};

TEST_F(ServeurTest, SignInSignOutAndTheDelayAfterRepeatedFailures) {
  demarrer();
  Client c(serveur_->port());
  // A wrong password and an unknown user get one answer.
  auto faux = c.http.Post("/api/session", json{{"user", "demo"}, {"password", "x"}}.dump(),
                          "application/json");
  auto inconnu = c.http.Post("/api/session", json{{"user", "nobody"}, {"password", "x"}}.dump(),
                             "application/json");
  ASSERT_TRUE(faux && inconnu);
  EXPECT_EQ(faux->status, 401);
  EXPECT_EQ(inconnu->status, 401);
  EXPECT_EQ(faux->body, inconnu->body);
  // Third failure of the user: no delay yet; the fourth waits, the fifth twice as long.
  auto duree = [&c] {
    auto debut = std::chrono::steady_clock::now();
    c.signIn("demo", "x");
    return std::chrono::steady_clock::now() - debut;
  };
  EXPECT_LT(duree(), std::chrono::milliseconds(400));
  EXPECT_GE(duree(), std::chrono::milliseconds(400));
  EXPECT_GE(duree(), std::chrono::milliseconds(800));

  // The right password: a cookie for this site only, a token, the user's rights.
  auto ok = c.http.Post("/api/session", json{{"user", "demo"}, {"password", "secret"}}.dump(),
                        "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  std::string cookie = ok->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("; HttpOnly; SameSite=Strict; Path=/"), std::string::npos) << cookie;
  EXPECT_EQ(cookie.find("Secure"), std::string::npos);  // on a loopback address
  json corps = json::parse(ok->body);
  EXPECT_EQ(corps["user"], "demo");
  EXPECT_EQ(corps["company"], "DEMO");
  EXPECT_EQ(corps["rights"], "VCMSAI");
  EXPECT_EQ(ok->get_header_value("Content-Security-Policy"), "default-src 'self'");
  EXPECT_EQ(ok->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(ok->get_header_value("Referrer-Policy"), "same-origin");
  ASSERT_EQ(c.signIn("demo", "secret"), 200);
  auto d = c.get("/api/descriptions/SELETAT1");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->status, 200);
  json description = json::parse(d->body);
  EXPECT_EQ(description["screen"], "SELETAT1");
  EXPECT_EQ(description["menu"], "QUARVO SELETAT1");
  EXPECT_EQ(description["fields"][0]["name"], "VDATEMIN");  // its base laid under it
  // Only a screen's name reaches the file system.
  EXPECT_EQ(c.get("/api/descriptions/SELETAT1.json")->status, 400);
  EXPECT_NE(c.get("/api/descriptions/..%2Fschema")->status, 200);

  // Signed out: the cookie opens nothing any more.
  auto out = c.del("/api/session");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->status, 200);
  EXPECT_EQ(c.get("/api/descriptions/SELETAT1")->status, 401);
  EXPECT_EQ(Client(serveur_->port()).get("/api/descriptions/SELETAT1")->status, 401);
}

TEST_F(ServeurTest, AChangeWithoutItsTokenOrWithABadBodyIsRefused) {
  demarrer();
  Client c(serveur_->port());
  ASSERT_EQ(c.signIn("demo", "secret"), 200);
  auto sans = c.post("/api/screens", gestion("0000000204", "0000000243"), false);
  ASSERT_TRUE(sans);
  EXPECT_EQ(sans->status, 403);
  EXPECT_NE(sans->body.find("CSRF"), std::string::npos);
  std::string vrai = c.csrf;
  c.csrf = std::string(vrai.size(), '0');
  EXPECT_EQ(c.post("/api/screens", gestion("0000000204", "0000000243"))->status, 403);
  c.csrf = vrai;
  EXPECT_EQ(serveur_->ecransOuverts(), 0u);
  // Bodies that do not fit: each refusal names what failed.
  auto pasJson = c.http.Post("/api/screens", c.entetes(), "{not json", "application/json");
  EXPECT_EQ(pasJson->status, 400);
  EXPECT_EQ(json::parse(pasJson->body)["error"], "the request body is not a JSON object");
  auto parametres = c.post("/api/screens",
                           {{"module", "QUARVO"}, {"label", "GESTION"}, {"params", "0000000204"}});
  EXPECT_EQ(parametres->status, 400);
  EXPECT_NE(parametres->body.find("\\\"params\\\""), std::string::npos) << parametres->body;
  auto gros =
      c.http.Post("/api/screens", c.entetes(), std::string(2 << 20, ' '), "application/json");
  ASSERT_TRUE(gros);
  EXPECT_EQ(gros->status, 413);
  std::string id = c.ouvrir(gestion("0000000204", "0000000243"));
  ASSERT_FALSE(id.empty()) << c.dernier;
  auto action = c.post("/api/screens/" + id + "/actions", {{"op", "cell"}, {"list", "LST"}});
  EXPECT_EQ(action->status, 400);
  EXPECT_NE(action->body.find("row"), std::string::npos) << action->body;
}

TEST_F(ServeurTest, TheLinkDocumentWorkedThroughItsLabelAndARightsCheckNoOneSkips) {
  demarrer();
  Client c(serveur_->port());
  ASSERT_EQ(c.signIn("demo", "secret"), 200);
  std::string id = c.ouvrir(gestion("0000000204", "0000000243"));
  ASSERT_FALSE(id.empty()) << c.dernier;
  // Structured or as a script line: one parser.
  auto nouvelle = c.post("/api/screens/" + id + "/actions", {{"op", "new"}, {"list", "LST"}});
  ASSERT_EQ(nouvelle->status, 200) << nouvelle->body;
  EXPECT_TRUE(json::parse(nouvelle->body)["accepted"].get<bool>());
  // Its 80 units exceed the line's 50: the question waits for the browser.
  ASSERT_TRUE(c.jouer(id, "cell LST 1 LST_C1 CF26000003")) << c.dernier;
  json etat = json::parse(c.dernier)["state"];
  ASSERT_TRUE(etat["dialog"].is_object()) << etat.dump();
  EXPECT_NE(etat["dialog"]["text"].get<std::string>().find("[97]"), std::string::npos);
  ASSERT_TRUE(c.jouer(id, "answer 2")) << c.dernier;
  ASSERT_TRUE(c.jouer(id, "press B_VALID_DOC")) << c.dernier;
  auto lu = c.get("/api/screens/" + id);
  EXPECT_EQ(lu->status, 200);
  EXPECT_EQ(c.del("/api/screens/" + id)->status, 200);
  EXPECT_EQ(c.get("/api/screens/" + id)->status, 404);
  EXPECT_EQ(t_.value("AFLBUD", "VENG", "IDENT", "0000000243"), "3600.00");
  EXPECT_TRUE(test::sansEcart(t_.session()));

  // A reader: the label narrows the document to seeing; the screen itself is not opened
  // around the label.
  Client l(serveur_->port());
  ASSERT_EQ(l.signIn("lecteur", "secret"), 200);
  std::string vue = l.ouvrir(gestion("0000000201", "0000000213"));
  ASSERT_FALSE(vue.empty()) << l.dernier;
  EXPECT_FALSE(l.jouer(vue, "new LST"));
  EXPECT_EQ(l.statut, 200);
  EXPECT_TRUE(
      l.ouvrir({{"name", "QUARVO-GESTION"}, {"params", {"0000000201", "0000000213", "VMCA"}}})
          .empty());
  EXPECT_EQ(l.statut, 403);
  EXPECT_NE(l.dernier.find("interface label"), std::string::npos) << l.dernier;
  // Another sign-in's screen is not reachable.
  EXPECT_EQ(c.get("/api/screens/" + vue)->status, 404);
}

TEST_F(ServeurTest, TwoUsersSaveOnTwoLinesOfOneBudgetAtOnce) {
  ASSERT_EQ(web::ajouterUtilisateur("autre", "secret", std::string("VCMSAI")), web::Issue::Fait);
  demarrer();
  auto saisir = [this](const std::string& user, const std::string& ligne, const std::string& piece,
                       bool& ok) {
    Client c(serveur_->port());
    ok = c.signIn(user, "secret") == 200;
    std::string id = c.ouvrir(gestion("0000000201", ligne));
    ok = ok && !id.empty() && c.jouer(id, "new LST") && c.jouer(id, "cell LST 1 LST_C1 " + piece) &&
         c.jouer(id, "press B_VALID_DOC");
    if (!ok) ADD_FAILURE() << user << ": " << c.dernier;
  };
  bool a = false;
  bool b = false;
  std::thread ta(saisir, "demo", "0000000211", "CF26000001", std::ref(a));
  std::thread tb(saisir, "autre", "0000000213", "CF26000003", std::ref(b));
  ta.join();
  tb.join();
  EXPECT_TRUE(a && b);
  EXPECT_EQ(t_.value("AFLBUD", "VENG", "IDENT", "0000000211"), "1350.00");
  EXPECT_EQ(t_.value("AFLBUD", "VENG", "IDENT", "0000000213"), "3600.00");
  EXPECT_TRUE(test::sansEcart(t_.session()));
}

TEST_F(ServeurTest, IdleScreensAndSignInsExpireAndTypedPathsStayInTheSessionsFolder) {
  demarrer(std::chrono::seconds(1));
  Client c(serveur_->port());
  ASSERT_EQ(c.signIn("demo", "secret"), 200);
  std::string id = c.ouvrir({{"module", "QUARVO"}, {"label", "SELETAT1"}});
  ASSERT_FALSE(id.empty()) << c.dernier;
  EXPECT_FALSE(c.jouer(id, "set VFICHIER /etc/quarvo.xlsx"));
  EXPECT_EQ(c.statut, 200);
  json etat = json::parse(c.dernier)["state"];
  EXPECT_EQ(etat["refusal"]["control"], "VFICHIER") << etat.dump();
  EXPECT_FALSE(c.jouer(id, "set VFICHIER ../../suivi.xlsx"));
  ASSERT_TRUE(c.jouer(id, "set VFICHIER suivi.xlsx")) << c.dernier;
  std::string valeur = json::parse(c.dernier)["state"]["windows"][0]["fields"]["VFICHIER"]["value"];
  EXPECT_EQ(fs::path(valeur).filename(), "suivi.xlsx");
  EXPECT_EQ(valeur.rfind((t_.dir() / "web").string(), 0), 0u) << valeur;

  // Left alone past the idle time: the screen, then the sign-in, are gone.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  auto expire = c.get("/api/screens/" + id);
  EXPECT_EQ(expire->status, 401);
  EXPECT_EQ(json::parse(expire->body)["error"], "session expired");
  EXPECT_EQ(serveur_->ecransOuverts(), 0u);
  EXPECT_EQ(serveur_->connexionsOuvertes(), 0u);
  EXPECT_TRUE(fs::is_empty(t_.dir() / "web"));
}

TEST_F(ServeurTest, AnImputationsProgressIsStreamedWhileItRuns) {
  app::GenerateOptions g;
  g.projects = 4;
  g.pieces = 200 / test::kReduction;
  g.lines = 2;
  std::ostringstream genere;
  ASSERT_EQ(app::runGenerate(t_.session(), g, genere), 0) << genere.str();
  demarrer();
  Client c(serveur_->port());
  ASSERT_EQ(c.signIn("demo", "secret"), 200);
  std::string id = c.ouvrir({{"module", "QUARVO"}, {"label", "IMPUTER"}});
  ASSERT_FALSE(id.empty()) << c.dernier;

  // A page following the screen, from a thread of its own; it leaves after the state event.
  std::mutex m;
  std::string recu;
  std::atomic<bool> partir{false};
  std::thread page([&] {
    httplib::Client http("127.0.0.1", serveur_->port());
    http.Get(("/api/screens/" + id + "/events").c_str(), c.entetes(false),
             [&](const char* data, size_t n) {
               std::lock_guard lock(m);
               recu.append(data, n);
               return !partir.load();
             });
  });
  // The page leaves however the test ends.
  struct Depart {
    std::atomic<bool>& partir;
    std::thread& page;
    ~Depart() {
      partir = true;
      if (page.joinable()) page.join();
    }
  } depart{partir, page};
  auto lu = [&] {
    std::lock_guard lock(m);
    return recu;
  };
  for (int i = 0; i < 100 && lu().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(lu().rfind(": connected", 0), 0u) << lu();
  EXPECT_EQ(serveur_->fluxOuverts(), 1u);
  ASSERT_TRUE(c.jouer(id, "press AVANCER")) << c.dernier;
  if (json::parse(c.dernier)["state"]["dialog"].is_object()) {
    ASSERT_TRUE(c.jouer(id, "answer 1")) << c.dernier;
  }
  for (int i = 0; i < 100 && lu().find("event: state") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  partir = true;
  page.join();
  // The server's worker is freed at its next write: a keep-alive within 2 s.
  for (int i = 0; i < 100 && serveur_->fluxOuverts() != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(serveur_->fluxOuverts(), 0u);
  std::string flux = lu();
  size_t progres = 0;
  for (size_t at = flux.find("event: progress\ndata: {"); at != std::string::npos;
       at = flux.find("event: progress\ndata: {", at + 1)) {
    ++progres;
  }
  EXPECT_GE(progres, 2u) << flux.substr(0, 2000);
  EXPECT_NE(flux.find("\"total\":"), std::string::npos);
  EXPECT_NE(flux.find("event: state\ndata: {"), std::string::npos);
  // The screen goes on after its follower left.
  EXPECT_EQ(c.get("/api/screens/" + id)->status, 200);
}

TEST_F(ServeurTest, FilesGoUpForTheImportAndComeBackFromTheSessionsFolderOnly) {
  demarrer();
  Client a(serveur_->port());
  Client b(serveur_->port());
  ASSERT_EQ(a.signIn("demo", "secret"), 200);
  ASSERT_EQ(b.signIn("lecteur", "secret"), 200);
  // A form's file, as a page sends it; its name is what the import window takes.
  httplib::MultipartFormDataItems formulaire{
      {"file", "NUMERO_DOC\tDATE_CREATION\n", "cf achats.txt", "text/plain"}};
  auto envoi = a.http.Post("/api/uploads", a.entetes(), formulaire);
  ASSERT_TRUE(envoi);
  EXPECT_EQ(envoi->status, 400);  // a blank in the name
  formulaire[0].filename = "cf_achats.txt";
  envoi = a.http.Post("/api/uploads", a.entetes(), formulaire);
  ASSERT_EQ(envoi->status, 201) << envoi->body;
  EXPECT_EQ(json::parse(envoi->body)["name"], "cf_achats.txt");
  std::string id = a.ouvrir({{"module", "QUARVO"}, {"label", "IMPORTER"}});
  ASSERT_FALSE(id.empty()) << a.dernier;
  // The company's default files lie outside the sign-in's folder: the window shows none of
  // them, and a field emptied names no file.
  json champs = json::parse(a.dernier)["state"]["windows"][0]["fields"];
  EXPECT_EQ(champs["V_FICHIER_DF"]["value"], "") << champs.dump();
  EXPECT_TRUE(a.jouer(id, "set V_FICHIER_BF ")) << a.dernier;
  EXPECT_TRUE(a.jouer(id, "set V_FICHIER_CF cf_achats.txt")) << a.dernier;
  // Too large: refused before it is read.
  auto gros = a.http.Post("/api/uploads?name=gros.txt", a.entetes(), std::string(3 << 20, 'x'),
                          "application/octet-stream");
  ASSERT_TRUE(gros);
  EXPECT_EQ(gros->status, 413);
  EXPECT_NE(gros->body.find("larger than 2 MB"), std::string::npos) << gros->body;

  // What the sign-in's screens wrote is listed and downloaded; nothing else is reached.
  auto liste = a.get("/api/files");
  ASSERT_EQ(liste->status, 200);
  EXPECT_EQ(json::parse(liste->body)["files"][0]["name"], "cf_achats.txt") << liste->body;
  auto fichier = a.get("/api/files/cf_achats.txt");
  ASSERT_EQ(fichier->status, 200);
  EXPECT_EQ(fichier->body, "NUMERO_DOC\tDATE_CREATION\n");
  EXPECT_NE(fichier->get_header_value("Content-Disposition").find("cf_achats.txt"),
            std::string::npos);
  EXPECT_EQ(b.get("/api/files/cf_achats.txt")->status, 404);  // another sign-in's
  EXPECT_EQ(a.get("/api/files/../../etc/passwd")->status, 400);
  EXPECT_EQ(a.get("/api/files/%2E%2E%2Fweb")->status, 400);
  EXPECT_EQ(a.get("/api/files/gros.txt")->status, 404);
}

TEST_F(ServeurTest, FiftyScreensOpenedAndClosedLeaveNothingBehind) {
  demarrer();
  Client c(serveur_->port());
  ASSERT_EQ(c.signIn("demo", "secret"), 200);
  auto compter = [](const char* dossier) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dossier)) ++n;
    return n;
  };
  // One screen first: the server's pools and the first connection are made once.
  std::string premier = c.ouvrir(gestion("0000000201", "0000000213"));
  ASSERT_FALSE(premier.empty()) << c.dernier;
  c.del("/api/screens/" + premier);
  size_t fils = compter("/proc/self/task");
  size_t fichiers = compter("/proc/self/fd");
  for (int i = 0; i < 50; ++i) {
    std::string id = c.ouvrir(gestion("0000000201", "0000000213"));
    ASSERT_FALSE(id.empty()) << c.dernier;
    ASSERT_EQ(c.del("/api/screens/" + id)->status, 200);
  }
  // A screen left behind would keep its thread and its database files: fifty of them show.
  // A connection of the client or a journal of the database may come and go meanwhile.
  EXPECT_LE(compter("/proc/self/task"), fils + 2);
  EXPECT_LE(compter("/proc/self/fd"), fichiers + 2);
  EXPECT_EQ(serveur_->ecransOuverts(), 0u);
  // Beyond the limit of screens open at once, the next is refused naming it.
  std::vector<std::string> ids;
  for (int i = 0; i < 8; ++i) ids.push_back(c.ouvrir(gestion("0000000201", "0000000213")));
  EXPECT_TRUE(c.ouvrir(gestion("0000000201", "0000000213")).empty());
  EXPECT_EQ(c.statut, 429);
  EXPECT_NE(c.dernier.find("at most 8"), std::string::npos);
}

}  // namespace
}  // namespace quarvo

namespace quarvo {
namespace {

TEST_F(ServeurTest, AScreenIdleWhileItsSignInWorksExpiresAndOutputsGoToTheSessionsFolder) {
  demarrer(std::chrono::seconds(1));
  Client c(serveur_->port());
  ASSERT_EQ(c.signIn("demo", "secret"), 200);
  std::string idle = c.ouvrir(gestion("0000000201", "0000000213"));
  std::string rapport = c.ouvrir({{"module", "QUARVO"}, {"label", "SELETAT1"}});
  ASSERT_FALSE(idle.empty() || rapport.empty()) << c.dernier;
  // The report printed where its default would be beside the database: in the sign-in's folder.
  ASSERT_TRUE(c.jouer(rapport, "set VSORTIE 1")) << c.dernier;
  ASSERT_TRUE(c.jouer(rapport, "press VALID")) << c.dernier;
  bool pdf = false;
  for (const auto& f : fs::recursive_directory_iterator(t_.dir() / "web")) {
    pdf = pdf || f.path().extension() == ".pdf";
  }
  EXPECT_TRUE(pdf);
  // The sign-in and the other screen keep working; the idle screen expires.
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(c.get("/api/screens/" + rapport)->status, 200);
  }
  auto expire = c.get("/api/screens/" + idle);
  EXPECT_EQ(expire->status, 404);
  EXPECT_NE(expire->body.find("expired"), std::string::npos) << expire->body;
}

TEST_F(ServeurTest, AWriterWaitingPastItsWaitIsAnsweredAndWritesNothing) {
  demarrer();
  Client c(serveur_->port());
  ASSERT_EQ(c.signIn("demo", "secret"), 200);
  std::string id = c.ouvrir(gestion("0000000201", "0000000213"));
  ASSERT_FALSE(id.empty()) << c.dernier;
  ASSERT_TRUE(c.jouer(id, "new LST") && c.jouer(id, "cell LST 1 LST_C1 CF26000003"));
  // Another program holds the budget line locked longer than the server's wait (1 s in these
  // tests): it wrote it and has not ended its transaction.
  auto autre = host::ouvrirBase(t_.adresse(), false);
  auto verrou = std::make_unique<host::Transaction>(*autre);
  autre->execScript(R"(UPDATE "AFLBUD" SET "VENG" = "VENG" WHERE "IDENT" = '0000000213')");
  auto debut = std::chrono::steady_clock::now();
  EXPECT_FALSE(c.jouer(id, "press B_VALID_DOC"));
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10));
  EXPECT_NE(c.dernier.find("error"), std::string::npos) << c.dernier;
  verrou.reset();  // rolled back: the other program wrote nothing
  EXPECT_EQ(t_.value("AFLBUD", "VENG", "IDENT", "0000000213"), "0.00");
  EXPECT_TRUE(test::sansEcart(t_.session()));
}

// The command: one line saying where it listens, served until SIGTERM, then exit 0.
// What a page shows is what the commands print: each view's JSON is the command's `--json`, a
// name that names nothing is answered as such, and only a user allowed to modify repairs.
TEST_F(ServeurTest, TheViewsGiveWhatTheCommandsPrintAndOnlyAModifierRepairs) {
  demarrer();
  Client demo(serveur_->port());
  ASSERT_EQ(demo.signIn("demo", "secret"), 200);
  auto vue = [&](const std::string& path) {
    auto r = demo.get(path);
    EXPECT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path << ": " << r->body;
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    return r->body + "\n";
  };
  auto commande = [&](auto run) {
    std::ostringstream out;
    run(out);
    return out.str();
  };
  app::LinesOptions lignes;
  lignes.json = true;
  lignes.project = "AFF001";
  EXPECT_EQ(vue("/api/lines?project=AFF001"),
            commande([&](auto& o) { app::runLines(t_.session(), lignes, o); }));
  lignes.project.clear();
  lignes.budget = "BU26-0001";
  lignes.level = "attention";
  EXPECT_EQ(vue("/api/lines?budget=BU26-0001&level=attention"),
            commande([&](auto& o) { app::runLines(t_.session(), lignes, o); }));
  EXPECT_EQ(vue("/api/projects"),
            commande([&](auto& o) { app::runProjects(t_.session(), true, false, o); }));
  EXPECT_EQ(json::parse(vue("/api/projects"))["projects"][0]["project"], "AFF001");
  EXPECT_EQ(vue("/api/lines/0000000211/explain"),
            commande([&](auto& o) { app::runExplain(t_.session(), "0000000211", true, o); }));
  EXPECT_EQ(vue("/api/links?kind=CF&number=CF26000001"),
            commande([&](auto& o) { app::runWhere(t_.session(), "CF", "CF26000001", true, o); }));

  auto statut = [&](const std::string& path) {
    auto r = demo.get(path);
    return r ? std::to_string(r->status) + " " + json::parse(r->body)["error"].get<std::string>()
             : std::string("no answer");
  };
  EXPECT_EQ(statut("/api/lines?project=NOPE"), "404 no project has the code 'NOPE'");
  EXPECT_EQ(statut("/api/lines?project=AFF001&budget=BU26-0001"),
            "400 give project=CODE or budget=CODE, not both");
  EXPECT_EQ(statut("/api/lines/0000009999/explain"),
            "404 no budget line has the identifier '0000009999'");
  EXPECT_EQ(statut("/api/links?kind=XX&number=1").substr(0, 3), "400");
  EXPECT_EQ(statut("/api/links?kind=CF&number=CF99").substr(0, 3), "404");
  EXPECT_EQ(statut("/api/check?line=BU26-0001/99").substr(0, 3), "404");

  // A line's figures changed behind the module's back: the audit names it, a reader cannot
  // repair it (nor anyone without the sign-in's token), a user allowed to modify can.
  t_.sql("UPDATE \"AFLBUD\" SET \"VENG\" = '999.00' WHERE \"IDENT\" = '0000000211'");
  json audit = json::parse(vue("/api/check"));
  EXPECT_FALSE(audit["clean"].get<bool>());
  EXPECT_EQ(audit["linesDiffering"], json::array({"0000000211"}));
  EXPECT_EQ(audit["figures"][0]["figure"], "VENG");
  EXPECT_EQ(audit["figures"][0]["stored"], "999.00");
  EXPECT_EQ(vue("/api/check"),
            commande([&](auto& o) { app::runCheck(t_.session(), std::nullopt, false, true, o); }));
  Client lecteur(serveur_->port());
  ASSERT_EQ(lecteur.signIn("lecteur", "secret"), 200);
  auto refus = lecteur.post("/api/check/fix", json::object());
  ASSERT_TRUE(refus);
  EXPECT_EQ(refus->status, 403);
  EXPECT_NE(refus->body.find("(M)"), std::string::npos) << refus->body;
  auto sansJeton = demo.post("/api/check/fix", json::object(), false);
  ASSERT_TRUE(sansJeton);
  EXPECT_EQ(sansJeton->status, 403);
  EXPECT_FALSE(json::parse(vue("/api/check"))["clean"].get<bool>());
  auto repare = demo.post("/api/check/fix", json::object());
  ASSERT_TRUE(repare);
  ASSERT_EQ(repare->status, 200) << repare->body;
  EXPECT_EQ(json::parse(repare->body)["fixed"]["lines"], json::array({"0000000211"}));
  EXPECT_TRUE(json::parse(vue("/api/check"))["clean"].get<bool>());
  EXPECT_TRUE(test::sansEcart(t_.session()));
}

TEST(ServeCommandTest, ListensSaysWhereAndEndsCleanlyOnSIGTERM) {
  test::TestSession t(true);
  ASSERT_EQ(web::ajouterUtilisateur("demo", "secret", std::string("VCMSAI")), web::Issue::Fait);
  fs::path journal = t.dir() / "serve.log";
  pid_t pid = test::lancer(t.db().path(), {"serve", "--port", "0"}, journal);
  ASSERT_GT(pid, 0);
  std::string ligne;
  for (int i = 0; i < 100 && ligne.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ligne = test::lire(journal);
  }
  ASSERT_EQ(ligne.rfind("listening on http://127.0.0.1:", 0), 0u) << ligne;
  int port = std::stoi(ligne.substr(std::string("listening on http://127.0.0.1:").size()));
  httplib::Client http("127.0.0.1", port);
  // The page and its two files, from the program's own folder, under the page's policy.
  auto page = http.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<script type=\"module\" src=\"/app.js\">"), std::string::npos);
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), "default-src 'self'");
  auto script = http.Get("/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(http.Get("/style.css")->status, 200);
  EXPECT_EQ(http.Get("/index.html/../../etc/passwd")->status, 404);
  auto signIn = http.Post("/api/session", json{{"user", "demo"}, {"password", "secret"}}.dump(),
                          "application/json");
  ASSERT_TRUE(signIn);
  EXPECT_EQ(signIn->status, 200);
  kill(pid, SIGTERM);
  EXPECT_EQ(test::attendre(pid), 0) << test::lire(journal);
}

}  // namespace
}  // namespace quarvo
