// The derivations of the schema (see Schema.h) written as SQLite triggers.
//
// Internal to the SQLite store (src/host/table). Each trigger updates only the row that fired
// it, found by its rowid, so the store's reading of triggers (SqliteDeclencheur) sees that no
// other row changes. Trigger names: "TR_<table>_<name>_INS" and "_UPD", or "TR_<table>_<name>"
// for a row key, each made only when missing.
#pragma once

#include <string>
#include <vector>

#include "host/table/Schema.h"

namespace quarvo::host {

// The CREATE TRIGGER statements, one script.
std::string declencheursSqlite(const std::vector<Derivation>& derivations);

}  // namespace quarvo::host
