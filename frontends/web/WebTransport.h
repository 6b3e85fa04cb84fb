// The browser's HTTP transport: each request goes to the page's fetch
// (frontends/web/shell/frontend.js), whose answer comes back through the
// exported sl_http_done; completions run from Poll(), on the frame.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "platform/HttpTransport.h"

namespace sl::web {

class WebTransport : public HttpTransport {
 public:
  // Sends requests with `fetch`: (id, request) -> false when the page could not
  // take it (its answer is then a status 0 at the next Poll). The default
  // calls the page's fetch; tests of the bookkeeping pass their own.
  using Fetch = bool (*)(uint32_t id, const HttpRequest& request);
  explicit WebTransport(Fetch fetch = nullptr);
  ~WebTransport() override;

  void Send(HttpRequest request, Done done) override;
  void Poll() override;
  size_t Pending() const override { return mInFlight.size() + mFinished.size(); }

  // The page's answer to request `id` (once; a stray or repeated id is ignored).
  void Complete(uint32_t id, HttpResponse response);

  // The transport the page's answers reach (the one installed), or nullptr.
  static WebTransport* Active();

 private:
  Fetch mFetch;
  uint32_t mNextId = 1;
  std::map<uint32_t, Done> mInFlight;
  std::deque<std::pair<Done, HttpResponse>> mFinished;
};

}  // namespace sl::web
