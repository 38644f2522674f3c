/*
 * Hands out the database's named lock "import". It first tries without waiting; when another
 * holder keeps it, it shows a waiting box and tries once more for the database's lock wait. If
 * that also fails it tells the user and returns null.
 */
#include "quarvo/import/TourImport.h"

#include <chrono>
#include <string>

#include "host/session/Session.h"
#include "host/ui/UiDriver.h"

namespace quarvo::import {

using namespace host;

std::unique_ptr<VerrouNomme> tourImport() {
  Session& session = Session::current();
  Database& db = session.db();
  // A zero timeout means a free turn is taken without any waiting box.
  auto tour = std::make_unique<VerrouNomme>(db, "import", std::chrono::milliseconds(0));
  if (tour->tenu()) return tour;
  const auto attente = db.delaiAttente();
  const std::string secondes =
      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(attente).count());
  session.ui().attenteTitre(
      "Une autre importation est en cours sur cette base : attente de sa fin "
      "(au plus " +
      secondes + " s)");
  // The second attempt blocks for up to `attente`; the box is closed whether or not the lock was
  // obtained.
  tour = std::make_unique<VerrouNomme>(db, "import", attente);
  session.ui().attenteFin();
  if (tour->tenu()) return tour;
  session.ui().incident("Une autre importation est en cours sur cette base depuis plus de " +
                        secondes +
                        " s : rien n'est importé. Relancez l'importation une fois "
                        "l'autre terminée.");
  return nullptr;
}

}  // namespace quarvo::import
