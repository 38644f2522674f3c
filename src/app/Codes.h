// The codes people type on the command line for what a command works on, each resolved to the
// identifier the module works with: a project by its code ("AFF001"), a budget by its code
// ("BU26-0001", the budget's "PIECE") or its identifier, a budget line by its identifier or as
// CODE/N (its budget's code or identifier, then its place in the budget: the number after the
// "|" of its "NUMERO"). What names nothing, or more than one thing, is a UsageError naming what
// was typed and, when it is ambiguous, the identifiers to type instead.
//
// REQUIRES: a session current on the calling thread (Session::Scope): the codes are read in its
// database.
#pragma once

#include <string>

namespace quarvo::app {

// The project's code, checked.
std::string projetParCode(const std::string& code);
// The budget's identifier.
std::string budgetParCode(const std::string& texte);
// The budget line's identifier.
std::string ligneParCode(const std::string& texte);

}  // namespace quarvo::app
