#include "app/cli/Interruption.h"

#include <signal.h>

#include <atomic>

namespace oravi::commands {

namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free atomic");

void record(int signal) {
    int none = 0;
    received.compare_exchange_strong(none, signal);
}

}  // namespace

void catchInterruptions() {
    struct sigaction action {};
    action.sa_handler = record;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int interruption() { return received.load(); }

}  // namespace oravi::commands
