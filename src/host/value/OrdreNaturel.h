// The natural order of texts in sorted walks and exports: runs of digits compare as numbers
// ("F 9" before "F 10", leading zeros aside), everything else by bytes. Shared by the in-memory
// sorts and by the work files of memory tables, which sort the same way.
#pragma once

#include <string_view>

namespace quarvo::host {

// <0, 0 or >0.
int comparerNaturel(std::string_view a, std::string_view b);

}  // namespace quarvo::host
