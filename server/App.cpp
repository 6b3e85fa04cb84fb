/*
 * Builds the server in order of dependence: settings, store, optional static files, API, the
 * context for extra routes, and last the HTTP layer, whose workers call into the API. Start gives
 * up with a message at the first step that fails. Stopping goes through the HTTP layer, and the
 * destructor does it too, so requests end before the parts they use are destroyed.
 */
#include "server/App.h"

namespace sls {

std::string DefaultStoreUrl(const std::string& dataDir) {
  return "sqlite:" + (dataDir.empty() ? std::string(".") : dataDir) + "/server.db";
}

ServerApp::~ServerApp() { Stop(); }

bool ServerApp::Start(ServerOptions options, std::string& error) {
  if (options.settings) {
    mSettings = *options.settings;
    // The comma operator sets the message and still returns false. Settings handed in skip Load,
    // so the key is checked here.
    if (mSettings.signingKey.empty()) return error = "no signing key", false;
  } else if (!Settings::Load(options.settingsFile, options.env, mSettings, error)) {
    return false;
  }
  if (options.threads < 1 || options.threads > 256) return error = "--threads must be from 1 to 256", false;
  if (options.store) {
    mStore = std::move(options.store);
  } else {
    const std::string url = options.storeUrl.empty() ? DefaultStoreUrl(options.dataDir) : options.storeUrl;
    std::string why;
    mStore = OpenStore(url, options.redisUrl, why);
    if (!mStore) return error = "cannot open the store: " + why, false;
  }
  if (!options.webDir.empty()) {
    mWeb = std::make_unique<StaticFiles>();
    if (!mWeb->Open(options.webDir, error)) return false;
  }
  mApi = std::make_unique<Api>(*mStore, mSettings, mMetrics, mWeb.get(), options.log);
  mContext = std::make_unique<ServerContext>(ServerContext{*mStore, mSettings, mMetrics});
  // Added before the HTTP layer starts, so the routes are in place for the first request.
  if (options.extraRoutes) options.extraRoutes(mApi->router(), *mContext);

  HttpLimits limits;
  limits.requestTime = options.requestTime;
  limits.idleTime = options.idleTime;
  limits.largeBody = [](const std::string& method, const std::string& path) {
    return method == "PUT" && path == "/v1/backup";
  };
  // The raw pointer stays good: mApi is declared before mHttp and so destroyed after it.
  Api* api = mApi.get();
  mHttp = std::make_unique<HttpServer>(
      limits, [api](HttpRequestIn& request) { return api->Handle(request); },
      [api](int status, const std::string& message) {
        api->Refused(status);
        HttpResponseOut out = ErrorResponse(status, message);
        out.close = true;
        return out;
      });
  HttpServer* http = mHttp.get();
  // Set before Start, since Metrics keeps this function without a lock.
  mMetrics.SetQueueDepth([http] { return http->InFlight(); });
  if (!mHttp->Listen(options.host, options.port, error)) return false;
  // Requests wait on the store (a commit, a pool connection), not on the
  // processor: more workers than I/O threads let concurrent writes share a
  // commit instead of queueing behind one another.
  mHttp->Start(options.threads, options.threads * kWorkersPerThread);
  return true;
}

void ServerApp::Stop() {
  if (mHttp) mHttp->Stop();
}

}  // namespace sls
