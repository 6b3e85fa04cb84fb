/*
 * Turns request text into typed structs, or into a message that says what is wrong with it. The
 * body decoders share one path: ParseObject checks the nesting and parses, a Fields reader refuses
 * unknown members and then fetches the known ones with their type and range, and EachObject
 * repeats this for the entries of a list. The leaderboard query is not JSON and is split by hand.
 * Decoding stops at the first failure, and `out` may be partly filled by then, so use it only
 * after a true result.
 */
#include "server/api/Requests.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>

#include "platform/JsonText.h"
#include "server/Auth.h"

namespace sls {

namespace {

using Json = nlohmann::json;

// Returning false lets a check set its message and refuse in one return statement.
bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

bool IsHex(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
// pass for a control character.
bool HasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// One object's members, read in the request's terms.
class Fields {
 public:
  // Keeps references to the object and the error string, so both must outlive the reader. `path`
  // is empty for the body itself and "reports[3]" or the like for a list entry.
  Fields(const Json& obj, std::string path, std::string& error) : mObj(obj), mPath(std::move(path)), mError(error) {}

  // Catches a misspelled optional member, which Get would merely treat as absent.
  bool Only(std::initializer_list<std::string_view> known) {
    for (const auto& [key, value] : mObj.items())
      if (std::find(known.begin(), known.end(), key) == known.end())
        return Fail(mError, "unknown member " + Name(key));
    return true;
  }
  // The pointer leads into the parsed document and is good only while that document lives. An
  // absent optional member gives null with no message.
  const Json* Get(const char* key, bool required = true) {
    auto it = mObj.find(key);
    if (it == mObj.end()) {
      if (required) Fail(mError, Name(key) + " is missing");
      return nullptr;
    }
    return &*it;
  }
  // An absent optional member counts as success and leaves `out` as it was. Text and fractions are
  // refused, not converted. `out` is written before the range test, so a refused value may remain
  // in it.
  bool Int(const char* key, int64_t& out, int64_t min, int64_t max, bool required = true) {
    const Json* v = Get(key, required);
    if (!v) return !required;
    bool ok = false;
    if (v->is_number_integer()) {
      out = v->get<int64_t>();
      ok = out >= min && out <= max;
    } else if (v->is_number_unsigned()) {
      ok = false;  // above INT64_MAX
    }
    if (!ok)
      return Fail(mError, Name(key) + " must be a whole number from " + std::to_string(min) + " to " +
                              std::to_string(max));
    return true;
  }
  // Takes only the JSON literals: the number 1 or the string "true" is refused.
  bool Bool(const char* key, bool& out, bool required = true) {
    const Json* v = Get(key, required);
    if (!v) return !required;
    if (!v->is_boolean()) return Fail(mError, Name(key) + " must be true or false");
    out = v->get<bool>();
    return true;
  }
  // The length is counted in bytes after the JSON escapes are resolved, so "é" counts as two and
  // an escaped newline is found by the control check. `out` changes only once every check has
  // passed.
  bool String(const char* key, std::string& out, size_t minBytes, size_t maxBytes) {
    const Json* v = Get(key);
    if (!v) return false;
    if (!v->is_string()) return Fail(mError, Name(key) + " must be a string");
    const std::string& s = v->get_ref<const std::string&>();
    if (s.size() < minBytes || s.size() > maxBytes)
      return Fail(mError, Name(key) + " must be " + std::to_string(minBytes) + " to " + std::to_string(maxBytes) +
                              " bytes long");
    if (HasControl(s)) return Fail(mError, Name(key) + " must not hold control characters");
    out = s;
    return true;
  }
  bool Key(const char* key, std::string& out) {
    // The minimum is 0 so that a key that is too short gets the message below, which also tells
    // the allowed characters.
    if (!String(key, out, 0, kMaxString)) return false;
    if (!IsIdempotencyKey(out)) return Fail(mError, Name(key) + " must be 16 to 64 characters of A-Za-z0-9_-");
    return true;
  }
  // A list of 1 to `max` objects.
  const Json* List(const char* key, size_t max) {
    const Json* v = Get(key);
    if (!v) return nullptr;
    if (!v->is_array() || v->empty() || v->size() > max) {
      Fail(mError, Name(key) + " must be a list of 1 to " + std::to_string(max) + " entries");
      return nullptr;
    }
    return v;
  }
  std::string PathOf(std::string_view key) const { return mPath.empty() ? std::string(key) : mPath + "." + std::string(key); }

 private:
  // A member's name as messages show it, cut short: it comes from the request.
  std::string Name(std::string_view key) const {
    std::string shown = PathOf(key.substr(0, 40));
    // The name is shown between quotes, so a quote inside it must not seem to end it. Only the key
    // was cut to 40 bytes; the path before it stays whole.
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == 0x7F) c = '?';
    return "\"" + shown + "\"";
  }
  const Json& mObj;
  std::string mPath;
  std::string& mError;
};

// The body as one JSON object.
bool ParseObject(std::string_view body, Json& out, std::string& error) {
  if (body.empty()) return Fail(error, "the body is empty; it must be a JSON object");
  // Counted on the raw text, so a deeply nested body is turned away before a tree is built from
  // it.
  if (NestedDeeperThan(body, kMaxDepth))
    return Fail(error, "the body nests deeper than " + std::to_string(kMaxDepth) + " levels");
  out = sl::JsonText::Parse(body, error);
  // Adds no message of its own, since `error` was handed to Parse.
  if (out.is_discarded()) return false;
  if (!out.is_object()) return Fail(error, "the body must be a JSON object");
  return true;
}

// `each` gets a reader that knows its place in the list, so a bad total in the fourth report is
// named "reports[3].total". The first refusal ends the loop, and entries added before it stay in
// the caller's list.
template <class F>
bool EachObject(const Json& list, const std::string& path, std::string& error, F&& each) {
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string at = path + "[" + std::to_string(i) + "]";
    if (!list[i].is_object()) return Fail(error, "\"" + at + "\" must be an object");
    Fields f(list[i], at, error);
    if (!each(f)) return false;
  }
  return true;
}

}  // namespace

// A single pass that does not check whether brackets match. With a limit of 8 the ninth open
// bracket gives true, while "[[1],[2]]" only ever reaches depth 2.
bool NestedDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is passed over, so an escaped quote does not end the
      // string.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') --depth;
  }
  return false;
}

// The comparison is exact, so a name in other letter case or with a directory in front is refused.
bool BackupFileAllowed(std::string_view name) {
  return name == "preferences.json" || name == "fakeplayer.dat" || name == "leaderboard.json";
}

bool IsIdempotencyKey(std::string_view key) {
  return key.size() >= 16 && key.size() <= 64 && std::all_of(key.begin(), key.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
         });
}

bool DecodeSession(std::string_view body, SessionRequest& out, std::string& error) {
  Json doc;
  if (!ParseObject(body, doc, error)) return false;
  Fields f(doc, "", error);
  if (!f.Only({"device"}) || !f.String("device", out.device, 32, 64)) return false;
  if (!IsHex(out.device)) return Fail(error, "\"device\" must be 32 to 64 hex digits");
  return true;
}

bool DecodeRefresh(std::string_view body, RefreshRequest& out, std::string& error) {
  Json doc;
  if (!ParseObject(body, doc, error)) return false;
  Fields f(doc, "", error);
  // Only the length and control characters are checked here; what the text stands for is left to
  // the caller.
  return f.Only({"refresh"}) && f.String("refresh", out.refresh, 1, kMaxString);
}

bool DecodeScores(std::string_view body, ScoresRequest& out, std::string& error) {
  Json doc;
  if (!ParseObject(body, doc, error)) return false;
  Fields f(doc, "", error);
  if (!f.Only({"player", "reports"}) || !f.Int("player", out.player, 1, INT64_MAX)) return false;
  const Json* list = f.List("reports", 100);
  if (!list) return false;
  // A reused `out` must not mix old reports with new ones. It is cleared only once the list itself
  // has been accepted.
  out.reports.clear();
  return EachObject(*list, "reports", error, [&](Fields& r) {
    ScoreItem item;
    // Capping the time at half of INT64_MAX means two accepted times can be added without
    // overflow. Equal keys within one list are not compared here.
    if (!r.Only({"key", "total", "time"}) || !r.Key("key", item.key) || !r.Int("total", item.total, 0, kMaxTotal) ||
        !r.Int("time", item.time, 0, INT64_MAX / 2))
      return false;
    out.reports.push_back(std::move(item));
    return true;
  });
}

bool DecodeEvents(std::string_view body, EventsRequest& out, std::string& error) {
  Json doc;
  if (!ParseObject(body, doc, error)) return false;
  Fields f(doc, "", error);
  // One key covers the whole batch, unlike scores, where each report brings its own.
  if (!f.Only({"key", "events"}) || !f.Key("key", out.key)) return false;
  const Json* list = f.List("events", 500);
  if (!list) return false;
  out.events.clear();
  return EachObject(*list, "events", error, [&](Fields& e) {
    EventItem item;
    if (!e.Only({"name", "param", "value", "time"}) || !e.String("name", item.name, 1, 64) ||
        !e.String("param", item.param, 1, 64) || !e.String("value", item.value, 0, 256) ||
        !e.Int("time", item.time, 0, INT64_MAX / 2))
      return false;
    out.events.push_back(std::move(item));
    return true;
  });
}

bool DecodeBackup(std::string_view body, BackupRequest& out, std::string& error) {
  Json doc;
  if (!ParseObject(body, doc, error)) return false;
  Fields f(doc, "", error);
  // `force` may be absent and then keeps the value `out` came with, which is false in a fresh
  // BackupRequest.
  if (!f.Only({"base", "files", "force"}) || !f.Int("base", out.base, 0, INT64_MAX / 2) ||
      !f.Bool("force", out.force, false))
    return false;
  const Json* files = f.Get("files");
  if (!files) return false;
  if (!files->is_object() || files->empty()) return Fail(error, "\"files\" must be an object of 1 or more files");
  out.files.clear();
  size_t total = 0;
  for (const auto& [name, value] : files->items()) {
    if (!BackupFileAllowed(name))
      return Fail(error, "\"files\" may hold only preferences.json, fakeplayer.dat and leaderboard.json");
    if (!value.is_string()) return Fail(error, "\"files." + name + "\" must be a base64 string");
    auto bytes = DecodeBase64(value.get_ref<const std::string&>());
    if (!bytes) return Fail(error, "\"files." + name + "\" is not valid base64");
    // The limit is on decoded bytes of all files together: two files of 1 MiB just fit, two of 1.5
    // MiB fail at the second. Base64 writes 3 bytes as 4 characters, so 2 MiB arrive as about 2.7
    // MiB of text.
    total += bytes->size();
    if (total > kMaxBackupBytes) return Fail(error, "the files come to more than 2 MiB");
    out.files.emplace(name, std::move(*bytes));
  }
  return true;
}

bool DecodeRestore(std::string_view body, RestoreRequest& out, std::string& error) {
  Json doc;
  if (!ParseObject(body, doc, error)) return false;
  Fields f(doc, "", error);
  std::string typed;
  // Both members are optional, so without this a reused `out` would keep the values of an earlier
  // request.
  out.device.clear();
  out.preview = false;
  if (!f.Only({"code", "device", "preview"}) || !f.String("code", typed, 1, 32) ||
      !f.Bool("preview", out.preview, false))
    return false;
  // Get asks first because String treats its member as required. The message here replaces the one
  // String left, so a wrong type, length or digit all read the same.
  if (f.Get("device", false) && (!f.String("device", out.device, 32, 64) || !IsHex(out.device)))
    return Fail(error, "\"device\" must be 32 to 64 hex digits");
  auto code = ParseTransferCode(typed);
  if (!code) return Fail(error, "\"code\" must be 8 characters of 23456789ABCDEFGHJKMNPQRSTUVWXYZ");
  // Stores the form that ParseTransferCode returned, not the text as typed, which may be up to 32
  // bytes long.
  out.code = *code;
  return true;
}

bool DecodeLeaderboardQuery(std::string_view query, LeaderboardQuery& out, std::string& error) {
  // Parameters that are absent keep the defaults, top 10 and around 2.
  out = LeaderboardQuery{};
  bool seenTop = false, seenAround = false;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // Steps past the '&'; without one the rest becomes empty and the loop ends. "top=5&around=3"
    // gives "top=5", then "around=3".
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    const std::string_view text = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    int* slot = nullptr;
    int min = 0, max = 0;
    bool* seen = nullptr;
    // Names and values are compared as they stand, with no percent-decoding.
    if (name == "top") slot = &out.top, min = 1, max = 100, seen = &seenTop;
    else if (name == "around") slot = &out.around, min = 0, max = 25, seen = &seenAround;
    else return Fail(error, "the leaderboard takes only top and around");
    if (*seen) return Fail(error, std::string(name) + " is given twice");
    *seen = true;
    int value = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // `end` must reach the end of the text, so "5x" is refused. from_chars takes no plus sign or
    // leading space and reports a number too large for int through `ec`. Both "top=" and a bare
    // "top" count as empty.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
      return Fail(error, std::string(name) + " must be a whole number from " + std::to_string(min) + " to " +
                             std::to_string(max));
    *slot = value;
  }
  return true;
}

}  // namespace sls
