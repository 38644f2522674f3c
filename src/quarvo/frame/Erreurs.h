// One error row of "IMM_ERREUR" written by a batch that refuses a piece for a reason of its own
// (the company's budget stop), numbered after the table's highest row as every writer of the
// table numbers them. The row goes in the caller's transaction.
#pragma once

#include <string>

#include "host/automate/Automate.h"

namespace quarvo::frame {

void ecrireErreur(host::Automate& owner, const std::string& composant, const std::string& code,
                  const std::string& desig, const std::string& cmt);

// Why a piece was left as it was because its transaction kept crossing other writers' (`cause`:
// the database's own words, of which the first line is kept); the caller says what was left.
std::string texteConflit(const std::string& cause);

// The error row of a piece left unwritten after crossing other writers at every try, in a
// transaction of its own (the piece's was undone).
void ecrireErreurConflit(host::Automate& owner, const std::string& composant,
                         const std::string& code, const std::string& desig,
                         const std::string& cause);

}  // namespace quarvo::frame
