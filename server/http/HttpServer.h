// The HTTP/1.1 server under the API (Boost.Beast, asynchronous): a few I/O
// threads hold every connection, and the routes run on a pool of workers so
// that a slow store call never holds a connection's reads and writes.
//
// Bounds: request line and headers, body (larger for the paths `largeBody`
// names), the time of one whole request from its first byte (a slow client
// is cut off; bodies and answers over the normal body limit get a second
// more per 64 KiB), and the idle time between keep-alive requests.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/http/Message.h"

namespace sls {

struct HttpLimits {
  size_t headerBytes = 8 * 1024;
  size_t bodyBytes = 256 * 1024;
  size_t largeBodyBytes = 3 * 1024 * 1024;
  std::function<bool(const std::string& method, const std::string& path)> largeBody;
  std::chrono::milliseconds requestTime{10000};
  std::chrono::milliseconds idleTime{30000};
};

class HttpServer {
 public:
  // Answers a whole request; runs on a worker thread.
  using Handler = std::function<HttpResponseOut(HttpRequestIn&)>;
  // The answer to a request refused before it reached a route (413, 431, 400).
  using Refusal = std::function<HttpResponseOut(int status, const std::string& message)>;

  HttpServer(HttpLimits limits, Handler handler, Refusal refusal);
  ~HttpServer();

  // Binds and starts listening ("127.0.0.1", port 0 for an ephemeral one).
  bool Listen(const std::string& host, int port, std::string& error);
  int Port() const { return mPort; }
  // Starts `ioThreads` threads for the connections and `workers` for the routes.
  void Start(int ioThreads, int workers);
  // Stops accepting, closes idle connections, lets the requests in flight be
  // answered (for at most `grace`), then stops every thread. Idempotent.
  void Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(15000));

  size_t Connections() const;
  // Requests read and not yet answered: waiting for a worker, being handled or being written.
  int64_t InFlight() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> mImpl;
  int mPort = 0;
};

}  // namespace sls
