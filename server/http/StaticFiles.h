// The built web page served from a folder (--web DIR): the right content
// types, no caching for the page and its service worker (so an update shows
// at the next visit), and nothing outside the folder: a path with "..", a
// NUL, a backslash or a symbolic link that leads out of it is refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "server/http/Message.h"

namespace sls {

class StaticFiles {
 public:
  // False with `error` when `folder` is not a readable folder.
  bool Open(const std::string& folder, std::string& error);
  // The file a request path names (still percent-encoded); nullopt when it
  // names none (404), a path that is refused included.
  std::optional<HttpResponseOut> Serve(const std::string& path) const;

  // The file a path names inside the folder, or nullopt; exposed for tests.
  std::optional<std::filesystem::path> Resolve(const std::string& path) const;
  static std::string ContentType(const std::string& name);
  static std::string CacheControl(const std::string& name);

 private:
  std::filesystem::path mRoot;  // canonical
};

// "%41b" -> "Ab"; nullopt for a broken escape.
std::optional<std::string> PercentDecode(const std::string& text);

}  // namespace sls
