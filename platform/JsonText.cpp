#include "platform/JsonText.h"

namespace sl::JsonText {

nlohmann::json Parse(std::string_view text, std::string& error) {
  using Json = nlohmann::json;
  error.clear();
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    error = "not valid JSON: a NUL byte at byte " + std::to_string(nul);
    return Json(Json::value_t::discarded);
  }
  // Whether the top-level value was complete when the parse failed: then
  // the fault is what follows it.
  bool complete = false;
  const Json::parser_callback_t watch = [&complete](int depth, Json::parse_event_t event, Json&) {
    using E = Json::parse_event_t;
    if (depth == 0 && (event == E::object_end || event == E::array_end || event == E::value)) complete = true;
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), watch);
  } catch (const Json::parse_error& e) {
    const std::string at = " at byte " + std::to_string(e.byte > 0 ? e.byte - 1 : 0);  // the parser counts from 1
    error = complete ? "not valid JSON: bytes after the document" + at : "not valid JSON" + at;
  } catch (const Json::exception&) {
    error = "not valid JSON";
  }
  return Json(Json::value_t::discarded);
}

}  // namespace sl::JsonText
