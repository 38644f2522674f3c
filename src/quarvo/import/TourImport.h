// One import at a time on a database: the imports of every program share its staging and error
// tables, so an import takes the database's named lock "import" for the whole of its work (load,
// control, generation) and gives it back when it ends. An import that finds another running
// waits for it as long as the database waits for any lock (`--wait`), saying so in the waiting
// box, and gives up when that time is over, saying so too. A job that counts what the import
// changes takes the turn before it counts; the import inside it then holds it already.
#pragma once

#include <memory>

#include "host/table/Database.h"

namespace quarvo::import {

// The import's turn, held while the returned lock lives; null when another import kept it past
// the wait (the user has been told; nothing may be imported).
std::unique_ptr<host::VerrouNomme> tourImport();

}  // namespace quarvo::import
