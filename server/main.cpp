// swipelegion-server: the game's leaderboard, analytics and backup service.
//   swipelegion-server [serve] --port 8080 --data DIR [--web build/web] ...
//   swipelegion-server report [--store URL]
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>

#include "platform/FileSystem.h"
#include "server/App.h"
#include "server/Operator.h"
#include "server/report/Report.h"

namespace {

const char* Env(const char* name) { return std::getenv(name); }

// Holds one lock across the write, so lines logged from several threads come out whole.
void LogLine(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Signals are taken by sigwait below, never by a thread of the server.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Threads inherit the mask of the thread that starts them, so this has to run before
  // server.Start.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A write to a connection the peer has closed then fails with EPIPE instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  // Every connection is a descriptor: take all the system allows this process.
  if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    // Raising the soft limit to the hard one needs no privilege; if it fails, the server runs on
    // with the old limit.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  CLI::App app{"swipelegion-server: the leaderboard, analytics and progress backup of Swipe Legion"};
  // No subcommand at all is allowed, because a bare call runs the server.
  app.require_subcommand(0, 1);
  sls::ServerOptions options;
  std::string portFile;
  CLI::App* serve = app.add_subcommand("serve", "run the server (the default)");
  // The app and serve bind the same variables, so "--port 9000" works with or without the word
  // serve.
  for (CLI::App* on : {static_cast<CLI::App*>(&app), serve}) {
    on->add_option("--listen", options.host, "address to listen on")->capture_default_str();
    on->add_option("--port", options.port, "port (0: any free one)")->capture_default_str();
    on->add_option("--port-file", portFile, "write the port to this file once listening");
    on->add_option("--data", options.dataDir, "data folder")->capture_default_str();
    on->add_option("--store", options.storeUrl, "sqlite:PATH or postgresql://... (default sqlite:DATA/server.db)");
    on->add_option("--redis", options.redisUrl, "redis://HOST:PORT for the ranks with PostgreSQL");
    on->add_option("--web", options.webDir, "serve the built web page from this folder");
    on->add_option("--settings", options.settingsFile, "settings file (JSON)");
    on->add_option("--threads", options.threads, "I/O threads (each with 4 request workers)")->capture_default_str();
  }
  std::string reportStore, reportRedis, reportData = "./server-data";
  CLI::App* report = app.add_subcommand("report", "print the operator's figures");
  report->add_option("--store", reportStore, "store URL (default sqlite:DATA/server.db)");
  report->add_option("--redis", reportRedis, "redis://HOST:PORT with PostgreSQL");
  report->add_option("--data", reportData, "data folder")->capture_default_str();
  // Returns from main here on a bad option and on --help, with the exit code CLI11 gives.
  CLI11_PARSE(app, argc, argv);

  if (report->parsed()) {
    std::string error;
    // A given --store wins; otherwise the URL is derived from the data folder.
    auto store = sls::OpenStore(reportStore.empty() ? sls::DefaultStoreUrl(reportData) : reportStore, reportRedis,
                                error);
    if (!store) {
      std::fprintf(stderr, "swipelegion-server: cannot open the store: %s\n", error.c_str());
      return 1;
    }
    return sls::RunReportCommand(*store, std::cout);
  }

  options.env = Env;
  options.log = LogLine;
  options.extraRoutes = sls::AddOperatorRoutes;
  // An IPv6 address needs brackets in a URL: "::1" becomes "[::1]". Built now because options is
  // moved into Start below.
  const std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
  sls::ServerApp server;
  std::string error;
  if (!server.Start(std::move(options), error)) {
    std::fprintf(stderr, "swipelegion-server: %s\n", error.c_str());
    return 1;
  }
  std::printf("swipelegion-server: listening on http://%s:%d\n", host.c_str(), server.Port());
  // Into a pipe or file stdout is block-buffered, and main is about to wait in sigwait, so without
  // this the line would stay unseen.
  std::fflush(stdout);
  if (!portFile.empty()) {
    std::string why;
    if (!sl::FileSystem::WriteFileAtomic(portFile, std::to_string(server.Port()) + "\n", &why)) {
      std::fprintf(stderr, "swipelegion-server: cannot write %s: %s\n", portFile.c_str(), why.c_str());
      // The server already runs at this point, so it is stopped before main returns.
      server.Stop();
      return 1;
    }
  }
  int signal = 0;
  // A SIGTERM or SIGINT that came during start-up is still pending, as both are blocked, and is
  // taken here at once.
  sigwait(&stopSignals, &signal);
  std::fprintf(stderr, "swipelegion-server: %s: finishing the requests in flight\n",
               signal == SIGTERM ? "SIGTERM" : "SIGINT");
  server.Stop();
  return 0;
}
