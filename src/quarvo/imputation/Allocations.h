// What a pointed piece would write, read from the imputation's work tables: per budget line, the
// amount its allocations add ("M_LAPPR" lines of the piece, "M_VAPPR" allocations of each line;
// allocations of no quantity write nothing). The pointing reads it to mark the pieces that would
// take a line to a high level; the imputation, to check the company's stop before it writes.
#pragma once

#include <map>
#include <string>

#include "host/automate/Automate.h"
#include "host/value/Monnaie.h"

namespace quarvo::imputation {

// `piece`: the piece's key in "M_EAPPR" ("IDENT"). Budget lines in key order.
std::map<std::string, host::Monnaie> allocationsParLigne(host::Automate& owner,
                                                         const std::string& piece);
// The same for every piece of the proposal at once, in one pass over each work table: by piece
// key, then by budget line.
std::map<std::string, std::map<std::string, host::Monnaie>> allocationsParPiece(
    host::Automate& owner);

}  // namespace quarvo::imputation
