// `quarvo explain LINE [--json]`: every figure of a budget line traced to the links behind it.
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
// total is compared with the stored figure: a difference is printed with the sum that explains
// it, and the command exits 1. A reader can add up any figure by hand.
#pragma once

#include <iosfwd>
#include <string>

#include "host/session/Session.h"

namespace quarvo::app {

// `line` is an identifier (a code already resolved). Exit 0, or 1 when a figure differs from
// its links; an unknown line is a UsageError.
int runExplain(host::Session& session, const std::string& line, bool json, std::ostream& out);

}  // namespace quarvo::app
