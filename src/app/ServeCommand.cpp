#include "app/ServeCommand.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <ostream>
#include <thread>

#include "app/Workspace.h"
#include "web/Serveur.h"

namespace quarvo::app {

namespace {

bool bouclage(const std::string& adresse) {
  return adresse == "localhost" || adresse == "::1" || adresse.rfind("127.", 0) == 0;
}

}  // namespace

int runServe(const std::string& db, const std::string& company, std::chrono::seconds wait,
             const ServeOptions& o, std::ostream& out) {
  if (o.port < 0 || o.port > 65535) throw UsageError("--port expects 0 to 65535");
  if (o.idle <= 0) throw UsageError("--idle expects a number of seconds above 0");
  if (!o.cookieSecure.empty() && o.cookieSecure != "on" && o.cookieSecure != "off") {
    throw UsageError("--cookie-secure expects on or off, not '" + o.cookieSecure + "'");
  }
  web::ConfigServeur config;
  config.base = db;
  config.donnees = dataDir();
  config.page = pageDir();
  config.societe = company;
  config.adresse = o.bind;
  config.port = o.port;
  config.inactivite = std::chrono::seconds(o.idle);
  config.cookieSecurise = o.cookieSecure.empty() ? !bouclage(o.bind) : o.cookieSecure == "on";
  config.attente = wait;

  // The signals are taken by one thread of their own: every thread started from here on
  // inherits the mask, so none of them is interrupted.
  sigset_t signaux;
  sigemptyset(&signaux);
  sigaddset(&signaux, SIGINT);
  sigaddset(&signaux, SIGTERM);
  sigaddset(&signaux, SIGUSR1);
  sigset_t avant;
  pthread_sigmask(SIG_BLOCK, &signaux, &avant);

  {
    web::Serveur serveur(config);
    std::string erreur;
    if (!serveur.ecouter(erreur)) {
      pthread_sigmask(SIG_SETMASK, &avant, nullptr);
      throw UsageError(erreur);
    }
    std::atomic<bool> signale{false};
    std::thread gardien([&serveur, &signaux, &signale] {
      int recu = 0;
      sigwait(&signaux, &recu);
      if (recu == SIGUSR1) return;
      signale = true;
      serveur.arreter();
    });
    out << "listening on http://" << o.bind << ":" << serveur.port() << std::endl;
    serveur.servir();
    // Ended otherwise than by a signal: the guard is woken to end too (a signal sent to one
    // thread dies with it).
    if (!signale) pthread_kill(gardien.native_handle(), SIGUSR1);
    gardien.join();
  }
  pthread_sigmask(SIG_SETMASK, &avant, nullptr);
  return 0;
}

}  // namespace quarvo::app
