// The outbox on the frame thread: one frame that queues a burst of analytics
// events and ends with the client's Tick, on an outbox nearly empty and on
// one holding its most events. No server answers, so every event stays.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/HttpTransport.h"
#include "services/OnlineClient.h"
#include "services/Outbox.h"

namespace sl {
namespace {

// Takes requests and never answers them.
class SilentTransport : public HttpTransport {
 public:
  void Send(HttpRequest, Done) override { ++mPending; }
  void Poll() override {}
  size_t Pending() const override { return mPending; }

 private:
  size_t mPending = 0;
};

void OutboxFrame(benchmark::State& state) {
  const int burst = static_cast<int>(state.range(0));
  const bool full = state.range(1) != 0;
  std::string folder = (std::filesystem::temp_directory_path() / "swipelegion-outbox-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) std::abort();
  SilentTransport transport;
  OnlineClient::Options options;
  options.serverUrl = "http://127.0.0.1:1";
  options.folder = folder;
  options.transport = &transport;
  {
    OnlineClient client(options);
    client.Start();
    if (full)
      for (size_t i = 0; i < Outbox::kMaxEvents; ++i) client.outbox().AddEvent({"level", "level_state", "pass", 1}, &OnlineClient::NewKey);
    client.Tick();
    for (auto _ : state) {
      for (int i = 0; i < burst; ++i) client.LogEvent("level", "level_state", "pass");
      client.Tick();
    }
  }
  std::filesystem::remove_all(folder);
  state.SetLabel(std::string(full ? "full outbox" : "small outbox") + ", " + std::to_string(burst) + " events a frame");
}
BENCHMARK(OutboxFrame)->Args({1, 0})->Args({20, 0})->Args({1, 1})->Args({20, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace
}  // namespace sl
