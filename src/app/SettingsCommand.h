// `quarvo settings alerts [ATTENTION CRITICAL OVERRUN] [--stop on|off]`: the company's alert
// thresholds, the percentages of a budget line's budget consumed from which the line is at
// "attention", at "critical", and above which it is "overrun" (see quarvo/frame/Position.h), and
// whether a link that would take a line past the last one is refused (`--stop on`) or only
// warned about (off, the default). Without values it prints them; with three, increasing, each
// from 0 to 1000, and/or `--stop`, it keeps them for the session's company and prints them. A
// database made before the thresholds had a table of their own gets it on the first write.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "host/session/Session.h"

namespace quarvo::app {

// `stop`: "on", "off", or empty to leave it as it is.
int runSettingsAlerts(host::Session& session, const std::vector<std::string>& values,
                      const std::string& stop, std::ostream& out);

}  // namespace quarvo::app
