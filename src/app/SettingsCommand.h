// `quarvo settings alerts [ATTENTION CRITICAL OVERRUN]`: the company's alert thresholds, the
// percentages of a budget line's budget consumed from which the line is at "attention", at
// "critical", and above which it is "overrun" (see quarvo/frame/Position.h). Without values it
// prints them; with three, increasing, each from 0 to 1000, it keeps them for the session's
// company and prints them. A database made before the thresholds had a table of their own gets
// it on the first write.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "host/session/Session.h"

namespace quarvo::app {

int runSettingsAlerts(host::Session& session, const std::vector<std::string>& values,
                      std::ostream& out);

}  // namespace quarvo::app
