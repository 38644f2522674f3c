// Every figure of a budget line traced to the links behind it, as `quarvo explain` prints it and
// the server gives it (`/api/lines/{ident}/explain`).
//
// The committed amount ("VENG") is the sum of its order links; the realised amounts ("VREA") the
// sum of its invoices, credit notes, time entries and, when the company books goods received and
// not yet invoiced, of its goods-received notes (their part not invoiced). Under each link of a
// purchasing piece come the piece's lines that make it by the booking rule (quantity after
// settling × net unit price: the discounts, the carriage and costs spread, the rounding), and,
// when the link holds only part of what the piece holds for the line's service and project (a
// partial answer to the document's quantity question, a split in the imputation), the share it
// holds. Then the remaining figures and progress ("VRAF", "AVT") as the booking rule computes
// them, and the line's position (consumed link by link, balance, consumption, level). Each traced
// total is compared with the stored figure: a difference is given with the sum that explains it.
// A reader can add up any figure by hand.
//
// REQUIRES: a session current on the calling thread (Session::Scope).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/session/Session.h"

namespace quarvo::control {

struct Explication {
  nlohmann::ordered_json donnees;  // the figures, their links and their pieces' lines
  std::string texte;               // the same in words, line by line
  bool ecarts = false;             // a stored figure differs from its links
  std::string erreur;              // no such line; nothing else is set then
};

// `ligne` is a budget line's identifier.
Explication expliquer(host::Session& session, const std::string& ligne);

}  // namespace quarvo::control
