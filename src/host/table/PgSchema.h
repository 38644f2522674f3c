// The schema as the PostgreSQL store writes it: tables from their description, derivations as
// trigger functions, and what the catalogue says of a table.
//
// Internal to the PostgreSQL store (src/host/table). Column kinds become types that keep the
// promises of the store interface: texts (and lists, times) compare by their bytes (COLLATE
// "C"), amounts are NUMERIC, dates DATE (no date is NULL), whole numbers BIGINT, quantities
// DOUBLE PRECISION; the kinds with a text form of their own are domains named after them, so
// that the catalogue tells the kind back. Each table gets a row key of its own, "_cle", an
// identity column no caller sees. Every table signals the writes committed into it: each
// statement that writes notifies the channel kSignalPg, which every connection listens to (see
// PgDatabase::marque). Plain values; the caller owns them.
#pragma once

#include <string>
#include <vector>

#include "host/table/Schema.h"
#include "host/table/Store.h"

namespace quarvo::host {

// The row key column every table of the store has.
inline constexpr const char* kClePg = "_cle";

// The channel, trigger and function of the signal of writes.
inline constexpr const char* kSignalPg = "quarvo_ecritures";

// The domains and the signal function the translated tables use, made when missing.
std::string domainesPg();
// A script as PostgreSQL runs it: each CREATE TABLE written with the store's types and row key,
// every other statement as it is. Throws UException for a CREATE TABLE it cannot read.
std::string traduireScriptPg(const std::string& sql);
// The derivations as trigger functions and triggers, made or replaced.
std::string derivationsPg(const std::vector<Derivation>& derivations);
// The kind of a column from its type's name in the catalogue.
ColKind kindPg(const std::string& type);

}  // namespace quarvo::host
