// One running server: settings, store, routes and the HTTP layer put
// together. The program's `serve` runs one; the tests start one in-process
// on an ephemeral port.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "server/Metrics.h"
#include "server/Settings.h"
#include "server/api/Api.h"
#include "server/http/HttpServer.h"
#include "server/http/Router.h"
#include "server/http/StaticFiles.h"
#include "server/store/Store.h"

namespace sls {

// What routes added from outside the API get to work with (the operator's pages).
struct ServerContext {
  Store& store;
  const Settings& settings;
  Metrics& metrics;
};

// Request workers per I/O thread.
inline constexpr int kWorkersPerThread = 4;

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: ephemeral
  std::string dataDir = "./server-data";
  std::string storeUrl;  // default sqlite:DATA/server.db
  std::string redisUrl;
  std::string webDir;
  std::string settingsFile;
  int threads = 4;  // I/O threads; each brings kWorkersPerThread request workers
  // Bounds of one request from its first byte, and of the idle time between two.
  std::chrono::milliseconds requestTime{10000}, idleTime{30000};
  std::function<const char*(const char*)> env;  // the environment (nullptr: none)
  Api::LogSink log;                              // access and error lines (nullptr: none)
  // Adds routes beside the API's before the server starts.
  std::function<void(Router&, ServerContext&)> extraRoutes;
  // Set instead of `env`/`settingsFile` when given (tests).
  const Settings* settings = nullptr;
  // The store to use instead of opening storeUrl (tests).
  std::unique_ptr<Store> store;
};

class ServerApp {
 public:
  ~ServerApp();
  // Opens everything and starts listening; false with a message when it cannot.
  bool Start(ServerOptions options, std::string& error);
  int Port() const { return mHttp ? mHttp->Port() : 0; }
  // Stops accepting and waits for the requests in flight.
  void Stop();
  Store& store() { return *mStore; }
  Metrics& metrics() { return mMetrics; }
  const Settings& settings() const { return mSettings; }

 private:
  Settings mSettings;
  Metrics mMetrics;
  std::unique_ptr<Store> mStore;
  std::unique_ptr<StaticFiles> mWeb;
  std::unique_ptr<Api> mApi;
  std::unique_ptr<ServerContext> mContext;
  std::unique_ptr<HttpServer> mHttp;
};

// The store URL a data folder gets by default.
std::string DefaultStoreUrl(const std::string& dataDir);

}  // namespace sls
