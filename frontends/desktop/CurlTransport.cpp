/*
 * Runs HTTP requests on one worker thread through libcurl's multi interface and delivers the
 * answers on whichever thread calls Poll. Send queues a job under the mutex and wakes the worker;
 * Run turns it into a transfer, drives it and files the response in mFinished; Poll then runs the
 * callbacks. The mutex guards the two queues, the stop flag and mPending, which counts a request
 * from Send until just before its callback.
 */
#include "frontends/desktop/CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace sl {
namespace {

struct Active {
  HttpRequest request;
  HttpTransport::Done done;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  int retryAfter = -1;
  bool tooLarge = false;
  char error[CURL_ERROR_SIZE] = {};
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* a = static_cast<Active*>(user);
  const size_t n = size * count;
  if (a->body.size() + n > CurlTransport::kMaxBodyBytes) {
    // Lets Run report the size limit instead of libcurl's general write error. A body of exactly
    // kMaxBodyBytes still passes.
    a->tooLarge = true;
    return 0;  // aborts the transfer
  }
  a->body.append(data, n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* a = static_cast<Active*>(user);
  const size_t n = size * count;
  std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) a->retryAfter = -1;  // a new answer (after 100 Continue)
  constexpr const char* kName = "retry-after:";
  // The name with its colon is 12 characters, so the value starts at offset 12: "Retry-After: 120"
  // gives 120, while a value with no leading number leaves end == p and retryAfter at -1.
  if (line.size() > 12) {
    std::string head = line.substr(0, 12);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    if (head == kName) {
      const char* p = line.c_str() + 12;
      while (*p == ' ' || *p == '\t') ++p;
      char* end = nullptr;
      const long seconds = std::strtol(p, &end, 10);
      // Only the seconds form; a date is left to the client's own backoff.
      if (end != p && seconds >= 0 && seconds <= 86400) a->retryAfter = static_cast<int>(seconds);
    }
  }
  return n;
}

// libcurl keeps the addresses of the Active, its error buffer, its header list and the request
// body, so the Active must neither move nor die before the handle is cleaned up; Run holds it by
// unique_ptr for that.
CURL* MakeEasy(Active& a) {
  CURL* easy = curl_easy_init();
  if (!easy) return nullptr;
  const HttpRequest& r = a.request;
  curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
#endif
  // Keeps libcurl from using signals for timeouts, which is required when transfers run off the
  // main thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // At least 1, because libcurl reads 0 as no time limit. Connecting gets at most 5 seconds of it:
  // 30000 ms allows 5000, 2000 ms allows 2000.
  const long timeout = std::max(1, r.timeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeout, 5000L));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, a.error);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &a);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &a);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &a);
  for (const auto& [name, value] : r.headers) a.headers = curl_slist_append(a.headers, (name + ": " + value).c_str());
  a.headers = curl_slist_append(a.headers, "Expect:");  // no 100-continue pause before a body
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, a.headers);
  if (r.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
    // The explicit size lets the body contain zero bytes.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    // POSTFIELDS already selects POST; for another method, such as PUT, only the name in the
    // request line is replaced.
    if (r.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }
  return easy;
}

}  // namespace

CurlTransport::CurlTransport() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  mMulti = curl_multi_init();
}

// The worker must be joined before the multi handle is freed, since Run uses it until it returns.
// Callbacks not yet run by Poll are dropped.
CurlTransport::~CurlTransport() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStop = true;
  }
  if (mMulti) curl_multi_wakeup(static_cast<CURLM*>(mMulti));
  if (mWorker.joinable()) mWorker.join();
  if (mMulti) curl_multi_cleanup(static_cast<CURLM*>(mMulti));
}

void CurlTransport::Send(HttpRequest request, Done done) {
  std::lock_guard<std::mutex> lock(mMutex);
  ++mPending;
  // A refused request is also counted and answered through mFinished, so the callback never runs
  // inside Send.
  if (!mMulti || mPending > kMaxQueued) {
    HttpResponse none;
    none.error = mMulti ? "queue full" : "no HTTP client";
    mFinished.emplace_back(std::move(done), std::move(none));
    return;
  }
  mQueued.push_back({std::move(request), std::move(done)});
  // The thread starts with the first accepted request.
  if (!mWorker.joinable()) mWorker = std::thread([this] { Run(); });
  curl_multi_wakeup(static_cast<CURLM*>(mMulti));
}

void CurlTransport::Poll() {
  std::vector<std::pair<Done, HttpResponse>> finished;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Swapping the list out lets the callbacks run without the lock, which Send would otherwise
    // wait on forever; answers filed meanwhile wait for the next Poll.
    finished.swap(mFinished);
  }
  for (auto& [done, response] : finished) {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      --mPending;
    }
    if (done) done(response);  // may send again
  }
}

size_t CurlTransport::Pending() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mPending;
}

void CurlTransport::Run() {
  CURLM* multi = static_cast<CURLM*>(mMulti);
  std::map<CURL*, std::unique_ptr<Active>> active;
  for (;;) {
    std::deque<Job> fresh;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      if (mStop) break;
      fresh.swap(mQueued);
    }
    for (Job& job : fresh) {
      auto a = std::make_unique<Active>();
      a->request = std::move(job.request);
      a->done = std::move(job.done);
      a->easy = MakeEasy(*a);
      if (!a->easy || curl_multi_add_handle(multi, a->easy) != CURLM_OK) {
        HttpResponse none;
        none.error = "the request could not be made";
        if (a->easy) curl_easy_cleanup(a->easy);
        curl_slist_free_all(a->headers);
        std::lock_guard<std::mutex> lock(mMutex);
        mFinished.emplace_back(std::move(a->done), std::move(none));
        continue;
      }
      CURL* easy = a->easy;
      active[easy] = std::move(a);
    }
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = active.find(msg->easy_handle);
      if (it == active.end()) continue;
      Active& a = *it->second;
      HttpResponse response;
      // This means only that the transfer completed: a 404 also comes here, with its status and
      // body.
      if (msg->data.result == CURLE_OK) {
        long code = 0;
        curl_easy_getinfo(a.easy, CURLINFO_RESPONSE_CODE, &code);
        response.status = static_cast<int>(code);
        response.body = std::move(a.body);
        response.retryAfterSeconds = a.retryAfter;
      } else {
        response.error = a.tooLarge ? "the answer is too large"
                                    : (a.error[0] ? std::string(a.error) : curl_easy_strerror(msg->data.result));
      }
      // Removing the handle invalidates msg, so its result is read above. The header list is freed
      // only after the handle that uses it.
      curl_multi_remove_handle(multi, a.easy);
      curl_easy_cleanup(a.easy);
      curl_slist_free_all(a.headers);
      {
        std::lock_guard<std::mutex> lock(mMutex);
        mFinished.emplace_back(std::move(a.done), std::move(response));
      }
      active.erase(it);
    }
    // Sleeps until a socket is ready, a wakeup comes or a second passes. A wakeup sent before this
    // call makes it return at once, so a job queued during the loop is not delayed.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  // Leaving: what is still running is abandoned, at once.
  for (auto& [easy, a] : active) {
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(a->headers);
  }
}

}  // namespace sl
