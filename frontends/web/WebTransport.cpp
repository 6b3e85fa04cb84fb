/*
 * Carries HTTP requests out to the page's script and brings the answers back to their callbacks.
 * Send files the callback under a fresh id and passes the request on; the script answers through
 * sl_http_done, which finds the transport through gActive and calls Complete. Complete only queues
 * the answer, and Poll runs the callbacks, so none runs inside Send or the script's call.
 */
#include "frontends/web/WebTransport.h"

#include <emscripten/emscripten.h>

#include <nlohmann/json.hpp>
#include <utility>

// The page's side (frontend.js): 1 when it took the request, 0 when it has no fetch.
EM_JS(int, sl_js_fetch, (uint32_t id, const char* method, const char* url, const char* headers,
                         const uint8_t* body, int bodyLength, int timeoutMs), {
  if (typeof Module.slFetch !== "function") return 0;
  return Module.slFetch(id, UTF8ToString(method), UTF8ToString(url), JSON.parse(UTF8ToString(headers)),
                        HEAPU8.slice(body, body + bodyLength), timeoutMs) ? 1 : 0;
});

namespace sl::web {

namespace {

WebTransport* gActive = nullptr;

bool PageFetch(uint32_t id, const HttpRequest& request) {
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& [name, value] : request.headers) headers[name] = value;
  // Bytes that are not valid UTF-8 are replaced here; the default handler would throw.
  const std::string headerText = headers.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The script slices the body out of the heap, which copies it, so the request need not outlive
  // this call.
  return sl_js_fetch(id, request.method.c_str(), request.url.c_str(), headerText.c_str(),
                     reinterpret_cast<const uint8_t*>(request.body.data()), static_cast<int>(request.body.size()),
                     request.timeoutMs) != 0;
}

}  // namespace

WebTransport::WebTransport(Fetch fetch) : mFetch(fetch ? fetch : PageFetch) { gActive = this; }

WebTransport::~WebTransport() {
  // A newer transport may already have taken the slot, and its answers must keep arriving.
  if (gActive == this) gActive = nullptr;
}

WebTransport* WebTransport::Active() { return gActive; }

void WebTransport::Send(HttpRequest request, Done done) {
  const uint32_t id = mNextId++;
  // Filed before the fetch, since Complete drops an id it cannot find, even for the refusal below.
  mInFlight.emplace(id, std::move(done));
  if (!mFetch(id, request)) {
    HttpResponse none;
    none.error = "the page cannot send requests";
    Complete(id, std::move(none));
  }
}

void WebTransport::Complete(uint32_t id, HttpResponse response) {
  auto it = mInFlight.find(id);
  if (it == mInFlight.end()) return;
  mFinished.emplace_back(std::move(it->second), std::move(response));
  mInFlight.erase(it);
}

void WebTransport::Poll() {
  // Completions may send again: those answers wait for the next Poll.
  std::deque<std::pair<Done, HttpResponse>> ready;
  // Swapping empties mFinished first, so a callback that calls Send cannot grow the deque being
  // walked.
  ready.swap(mFinished);
  for (auto& [done, response] : ready)
    if (done) done(response);
}

}  // namespace sl::web

using sl::HttpResponse;
using sl::web::WebTransport;

extern "C" {

// The page's answer to request `id`: `status` 0 with `error` when none came
// (network, timeout, refused); `retryAfter` -1 without a Retry-After header.
EMSCRIPTEN_KEEPALIVE void sl_http_done(uint32_t id, int status, const char* body, int bodyLength,
                                       const char* error, int retryAfter) {
  WebTransport* transport = WebTransport::Active();
  if (!transport) return;
  HttpResponse response;
  response.status = status;
  // The explicit length keeps zero bytes inside the body.
  if (body && bodyLength > 0) response.body.assign(body, static_cast<size_t>(bodyLength));
  if (error) response.error = error;
  if (status == 0 && response.error.empty()) response.error = "no answer";
  response.retryAfterSeconds = retryAfter;
  transport->Complete(id, std::move(response));
}

}  // extern "C"
