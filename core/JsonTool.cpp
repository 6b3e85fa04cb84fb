/*
 * Holds LoadJson's asset read and logging outside the template, so including its header does not
 * pull in the platform headers.
 */
#include "core/JsonTool.h"

#include "platform/Assets.h"
#include "platform/Debug.h"

namespace sl {

bool JsonTool::ReadAsset(const std::string& rPath, std::string& rText) {
  return Assets::ReadText(rPath + ".json", rText);
}

void JsonTool::LogUnreadable(const std::string& rPath, const std::string& rReason) {
  Debug::Log("json asset " + rPath + " skipped: " + rReason);
}

}  // namespace sl
