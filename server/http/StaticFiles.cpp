/*
 * Maps a request path to a file under one folder and builds the response for it. Open has to
 * succeed first, since Resolve finds nothing while mRoot is empty. Serve calls Resolve, reads the
 * file whole into memory, then takes the content type and the cache rule from the name of the
 * resolved file, after symbolic links.
 */
#include "server/http/StaticFiles.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace sls {

namespace fs = std::filesystem;

// Decodes once, left to right, so "%2541" gives "%41" and not "A"; a '+' stays a '+'.
std::optional<std::string> PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be there: "%4" has size 2, and 0 + 2 >= 2 ends the decoding.
    if (i + 2 >= text.size()) return std::nullopt;
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += char(hi * 16 + lo);
    i += 2;
  }
  return out;
}

bool StaticFiles::Open(const std::string& folder, std::string& error) {
  std::error_code ec;
  mRoot = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(mRoot, ec)) return error = "--web " + folder + " is not a folder", false;
  return true;
}

std::optional<fs::path> StaticFiles::Resolve(const std::string& path) const {
  if (mRoot.empty() || path.empty() || path[0] != '/') return std::nullopt;
  const auto decoded = PercentDecode(path);
  if (!decoded) return std::nullopt;
  // The path began with a plain '/', so the decoded text does too and substr(1) is in range.
  std::string rel = decoded->substr(1);
  if (rel.empty()) rel = "index.html";
  if (rel.size() > 512 || rel.find('\0') != std::string::npos || rel.find('\\') != std::string::npos ||
      rel.back() == '/')
    return std::nullopt;
  // Every segment a plain name: no "..", no ".", no empty one.
  size_t start = 0;
  while (start <= rel.size()) {
    const size_t end = std::min(rel.find('/', start), rel.size());
    const std::string_view segment(rel.data() + start, end - start);
    // Tests the decoded text, so "%2e%2e" is refused like ".."; the leading-dot test also hides
    // names such as ".git".
    if (segment.empty() || segment == "." || segment == ".." || segment[0] == '.') return std::nullopt;
    start = end + 1;
  }
  std::error_code ec;
  const fs::path file = fs::canonical(mRoot / rel, ec);  // resolves every symbolic link
  if (ec) return std::nullopt;
  // The added slash keeps a sibling folder out: with the root "/srv/web", "/srv/web-old/a" would
  // pass a bare prefix test.
  const std::string root = mRoot.string() + "/";
  if (file.string().compare(0, root.size(), root) != 0) return std::nullopt;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

std::string StaticFiles::ContentType(const std::string& name) {
  const size_t dot = name.rfind('.');
  // The extension is compared as written, so "A.PNG" falls through to the octet-stream default.
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  static const std::pair<const char*, const char*> kTypes[] = {
      {"html", "text/html; charset=utf-8"},  {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"}, {"wasm", "application/wasm"},
      {"data", "application/octet-stream"},  {"json", "application/json"},
      {"webmanifest", "application/manifest+json"}, {"png", "image/png"},
      {"svg", "image/svg+xml"},              {"css", "text/css; charset=utf-8"},
      {"ttf", "font/ttf"},                   {"woff2", "font/woff2"},
      {"ico", "image/x-icon"},               {"txt", "text/plain; charset=utf-8"}};
  for (const auto& [e, type] : kTypes)
    if (ext == e) return type;
  return "application/octet-stream";
}

std::string StaticFiles::CacheControl(const std::string& name) {
  const std::string base = fs::path(name).filename().string();
  if (base == "index.html" || base == "sw.js" || base == "online.json" || base == "manifest.webmanifest")
    return "no-cache";
  // A name with a content hash ("app.3f9a1c2e.js") never changes its bytes.
  size_t run = 0, best = 0;
  for (char c : base) {
    // In "app.3f9a1c2e.js" the dots end a run, and the eight characters between them bring best to
    // 8.
    run = std::isxdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
    best = std::max(best, run);
  }
  if (best >= 8) return "public, max-age=31536000, immutable";
  return "public, max-age=3600";
}

std::optional<HttpResponseOut> StaticFiles::Serve(const std::string& path) const {
  const auto file = Resolve(path);
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file sets failbit on bytes here, but str() still gives the empty body.
  bytes << in.rdbuf();
  HttpResponseOut out;
  out.contentType = ContentType(file->filename().string());
  out.Set("Cache-Control", CacheControl(file->filename().string()));
  out.Set("X-Content-Type-Options", "nosniff");
  out.body = bytes.str();
  return out;
}

}  // namespace sls
