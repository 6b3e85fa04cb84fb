// HTTP for the game's online services: requests go out and their answers
// come back later, never blocking the frame. The desktop sends them with
// libcurl on a thread of its own, the web page with fetch. Completions run
// on the frame thread, from Poll().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sl {

struct HttpRequest {
  std::string method = "GET";  // "GET", "POST", "PUT"
  std::string url;             // absolute: "http://host:port/v1/..."
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int timeoutMs = 15000;
};

struct HttpResponse {
  int status = 0;     // 0: no answer (network error, timeout, refused)
  std::string body;
  std::string error;  // why there was no answer; empty otherwise
  int retryAfterSeconds = -1;  // a Retry-After header, when given
};

class HttpTransport {
 public:
  using Done = std::function<void(const HttpResponse&)>;
  virtual ~HttpTransport() = default;

  // Queues the request and returns at once; `done` runs later from Poll().
  virtual void Send(HttpRequest request, Done done) = 0;
  // Runs the completions of finished requests; called once a frame.
  virtual void Poll() = 0;
  // Requests sent and not yet completed.
  virtual size_t Pending() const = 0;

  // The front end installs its transport at start-up (nullptr: none, and the
  // game stays on its local stand-ins).
  static void Install(std::unique_ptr<HttpTransport> transport) { Slot() = std::move(transport); }
  static HttpTransport* Installed() { return Slot().get(); }

 private:
  static std::unique_ptr<HttpTransport>& Slot() {
    static std::unique_ptr<HttpTransport> installed;
    return installed;
  }
};

}  // namespace sl
