// The route table: exact paths and path prefixes (the operator's pages add
// "/operator/" here), each with its method. The first match wins, exact
// paths before prefixes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "server/http/Message.h"

namespace sls {

class Router {
 public:
  using Handler = std::function<HttpResponseOut(const HttpRequestIn&)>;
  struct Match {
    const Handler* handler = nullptr;
    std::string route;        // the pattern, for metrics and the log
    bool pathKnown = false;   // the path has a route, under another method
  };

  void Add(std::string method, std::string path, Handler handler);
  void AddPrefix(std::string method, std::string prefix, Handler handler);
  Match Find(const std::string& method, const std::string& path) const;

 private:
  struct Route {
    std::string method, path;
    bool prefix;
    Handler handler;
  };
  std::vector<Route> mRoutes;
};

}  // namespace sls
