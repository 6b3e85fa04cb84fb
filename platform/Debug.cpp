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

// Lines often carry outside text (file names, members of a settings file):
// control characters are written as escapes, so one call is one log line
// and no text can forge another.
std::string Escaped(const std::string& line) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (u < 0x20 || u == 0x7F) out += std::string("\\x") + kHex[u >> 4] + kHex[u & 15];
    else out += c;
  }
  return out;
}

bool Plain(const std::string& line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}
}  // namespace

void Debug::Log(const std::string& text) {
  if (!Plain(text)) {
    Log(Escaped(text));
    return;
  }
  const std::string& line = text;
  auto& h = History();
  if (h.size() >= kHistory) h.pop_front();
  h.push_back(line);
  if (Sink()) Sink()(line);
}

void Debug::SetSink(std::function<void(const std::string&)> sink) { Sink() = std::move(sink); }
const std::deque<std::string>& Debug::history() { return History(); }
void Debug::ClearHistory() { History().clear(); }

}  // namespace sl
