// The debug log: plain lines without levels. Lines go to a sink (standard
// error unless the application sets another) and the last ones are kept so
// tests can read them.
#pragma once

#include <deque>
#include <functional>
#include <string>

namespace sl {

class Debug {
 public:
  static void Log(const std::string& line);
  // Where lines go; an empty sink drops them (the history is still kept).
  static void SetSink(std::function<void(const std::string&)> sink);
  static const std::deque<std::string>& history();
  static void ClearHistory();
};

}  // namespace sl
