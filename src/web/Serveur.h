// The module over HTTP: sign-in, the screens of the screen model as JSON, the screens'
// descriptions. A thin layer: a screen is opened, read and worked exactly as a script works it
// (the same actions, the same state); the server knows no screen by name.
//
// A sign-in ("connexion") is a web session: a user of a company, a random cookie, a CSRF token
// every state-changing request carries, and a folder of its own where the outputs of its screens
// go and the paths typed into them must lie. Each screen opened is a runtime session of its own
// (user, company, memory tables, database connection) worked by a screen model on its thread; a
// request works one screen at a time, so a dialog waits for its answer without holding anyone
// else. A sign-in's folder also takes the files it uploads (for the import) and gives back the
// files its screens wrote there (the report's PDF and workbook, exports); only names found in
// it are served. A screen idle past the idle time is closed as the end of a script closes it
// (changes not saved are dropped); a sign-in idle past it expires with its screens and its folder.
//
// The server owns its sign-ins and screens; `arreter` (from any thread) ends `servir`, and the
// destructor closes whatever is still open.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace quarvo::web {

struct ConfigServeur {
  std::filesystem::path base;     // the database file
  std::filesystem::path donnees;  // the program's data folder (screens, catalogues)
  // The page's folder (index.html, app.js, style.css); empty: a page that says it is missing.
  std::filesystem::path page;
  std::string societe = "DEMO";   // the company of a sign-in that names none
  std::string adresse = "127.0.0.1";
  int port = 8080;  // 0: any free port (see Serveur::port)
  std::chrono::seconds inactivite{1800};
  bool cookieSecurise = false;
  std::chrono::seconds attente{30};  // a write waits this long for another writer's lock
  // Where the sign-ins' folders are made; empty: a folder of the system's temporary folder.
  std::filesystem::path dossiers;
  // The delay a refused sign-in waits: none for the first three failures of a user or an
  // address, then `premierDelai` doubling up to `delaiMax`.
  std::chrono::milliseconds premierDelai{1000};
  std::chrono::milliseconds delaiMax{30000};
  size_t ecransParConnexion = 8;
  size_t corpsMax = 1 << 20;           // bytes of a request body
  size_t televersementMax = 20 << 20;  // bytes of an uploaded file
  size_t fils = 64;                    // connections served at once
};

class Serveur {
 public:
  explicit Serveur(ConfigServeur config);
  ~Serveur();
  Serveur(const Serveur&) = delete;
  Serveur& operator=(const Serveur&) = delete;

  // Binds the address; false with the reason in `erreur` when it cannot.
  bool ecouter(std::string& erreur);
  // The port bound (the one chosen when the configuration asked for any).
  int port() const;
  // Serves until `arreter`, then closes every screen and sign-in.
  void servir();
  // Ends `servir`; safe from any thread, before or while it runs.
  void arreter();

  // What is open now (tests, a probe): screens, sign-ins, event streams being served.
  size_t ecransOuverts() const;
  size_t connexionsOuvertes() const;
  size_t fluxOuverts() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quarvo::web
