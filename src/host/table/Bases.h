// Which store holds a database, chosen from where the database is.
//
// The one place above the stores that names them: everything else holds a Database and never
// learns which store answers: a libpq connection URI (postgresql://...) names a PostgreSQL
// database, anything else a file of the embedded store (SQLite). The caller owns the database
// it gets.
#pragma once

#include <filesystem>
#include <memory>

#include "host/table/Database.h"

namespace quarvo::host {

// Whether `adresse` names a file (which the embedded store may create) rather than a database
// of a server (which exists before the program is given its address).
bool baseFichier(const std::filesystem::path& adresse);

// Opens the database at `adresse`, creating it when `creer` (and it does not exist yet).
// Throws UException when it cannot be opened, or does not read as a database.
std::unique_ptr<Database> ouvrirBase(const std::filesystem::path& adresse, bool creer);

}  // namespace quarvo::host
