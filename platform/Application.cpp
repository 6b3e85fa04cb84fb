/*
 * Records a quit request, from code or from SIGINT and SIGTERM, in one flag that stays set until
 * reset.
 */
#include "platform/Application.h"

#include <csignal>

namespace sl {
namespace {
// volatile sig_atomic_t is a type that a signal handler may portably write.
volatile std::sig_atomic_t gQuit = 0;
extern "C" void OnSignal(int) { gQuit = 1; }
}  // namespace

void Application::RequestQuit() { gQuit = 1; }
bool Application::quitRequested() { return gQuit != 0; }
void Application::ResetQuitRequestForTesting() { gQuit = 0; }

void Application::InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace sl
