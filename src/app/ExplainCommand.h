// `quarvo explain LINE [--json]`: every figure of a budget line traced to the links behind it.
//
// The text and the JSON are those of the line's explanation (quarvo/control/Explication.h); a
// difference between a stored figure and its links makes the command exit 1.
#pragma once

#include <iosfwd>
#include <string>

#include "host/session/Session.h"

namespace quarvo::app {

// `line` is an identifier (a code already resolved). Exit 0, or 1 when a figure differs from
// its links; an unknown line is a UsageError.
int runExplain(host::Session& session, const std::string& line, bool json, std::ostream& out);

}  // namespace quarvo::app
