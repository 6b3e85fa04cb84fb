// The desktop's HTTP transport: libcurl on a worker thread of its own.
// Send() only queues (a bounded queue; a request past it fails at once with
// "queue full"); the worker runs every queued request at the same time
// through one curl multi handle, each bounded by its timeout, and hands the
// answers back to Poll() on the frame thread. The worker starts with the
// first request, so a run that never goes online never starts it.
// Destroying the transport wakes the worker, abandons what is still
// running, and joins it at once: leaving the game never waits for the
// network. Completions not yet polled are dropped then.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/HttpTransport.h"

namespace sl {

class CurlTransport : public HttpTransport {
 public:
  static constexpr size_t kMaxQueued = 256;           // sent and not yet completed
  static constexpr size_t kMaxBodyBytes = 8u << 20;   // an answer larger is cut off as an error

  CurlTransport();
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  void Send(HttpRequest request, Done done) override;
  void Poll() override;
  size_t Pending() const override;

 private:
  struct Job {
    HttpRequest request;
    Done done;
  };
  void Run();

  mutable std::mutex mMutex;
  std::deque<Job> mQueued;                            // waiting for the worker
  std::vector<std::pair<Done, HttpResponse>> mFinished;  // waiting for Poll
  size_t mPending = 0;
  bool mStop = false;
  void* mMulti = nullptr;  // CURLM*, made before the worker starts
  std::thread mWorker;
};

}  // namespace sl
