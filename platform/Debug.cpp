#include "platform/Debug.h"

#include <cstdio>

namespace sl {
namespace {
constexpr size_t kHistory = 256;
std::deque<std::string>& History() {
  static std::deque<std::string> h;
  return h;
}
std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> s = [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
  };
  return s;
}
}  // namespace

void Debug::Log(const std::string& line) {
  auto& h = History();
  if (h.size() >= kHistory) h.pop_front();
  h.push_back(line);
  if (Sink()) Sink()(line);
}

void Debug::SetSink(std::function<void(const std::string&)> sink) { Sink() = std::move(sink); }
const std::deque<std::string>& Debug::history() { return History(); }
void Debug::ClearHistory() { History().clear(); }

}  // namespace sl
