// A request and its answer as the routes see them, apart from the wire.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sls {

struct HttpRequestIn {
  std::string method;  // "GET", "POST", ...
  std::string path;    // the target up to '?', still percent-encoded
  std::string query;   // after '?', without it
  std::map<std::string, std::string> headers;  // names in lower case; a repeated header keeps its first value
  std::string body;
  std::string peer;    // the connection's address ("127.0.0.1", "::1")
  std::chrono::steady_clock::time_point started;  // when the whole request had arrived

  const std::string* Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? nullptr : &it->second;
  }
};

struct HttpResponseOut {
  int status = 200;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool close = false;  // close the connection after this answer

  void Set(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
};

}  // namespace sls
