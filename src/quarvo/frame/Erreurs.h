// One error row of "IMM_ERREUR" written by a batch that refuses a piece for a reason of its own
// (the company's budget stop), numbered after the table's highest row as every writer of the
// table numbers them. The row goes in the caller's transaction.
#pragma once

#include <string>

#include "host/automate/Automate.h"

namespace quarvo::frame {

void ecrireErreur(host::Automate& owner, const std::string& composant, const std::string& code,
                  const std::string& desig, const std::string& cmt);

}  // namespace quarvo::frame
