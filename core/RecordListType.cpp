/*
 * Parses without throwing on bad JSON: a syntax error gives a discarded document, a wrong shape a
 * caught exception, and both leave rOut empty and rError set.
 */
#include "core/RecordListType.h"

namespace sl {

bool RecordListType::Parse(const std::string& rText, Records& rOut, std::string& rError) const {
  rOut.clear();
  nlohmann::json doc = nlohmann::json::parse(rText, nullptr, false);
  if (doc.is_discarded()) {
    rError = "is not valid JSON";
    return false;
  }
  try {
    mParse(doc, rOut);
  } catch (const nlohmann::json::exception& e) {
    rOut.clear();
    rError = std::string("does not match ") + mName + ": " + e.what();
    return false;
  }
  return true;
}

}  // namespace sl
