// "swipelegion ghost ...": tools for the ghost record file. `show` prints the
// record as one line of JSON. Read-only: an unreadable file is reported and
// left where it is.
#pragma once

#include <string>
#include <vector>

namespace sl {

// `args` are the words after "ghost". Exit codes: 0 done, 2 a wrong argument
// or a file that cannot be read as a ghost record.
int RunGhostCommand(const std::vector<std::string>& args);

}  // namespace sl
