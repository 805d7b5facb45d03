/*
 * Keeps the first caught signal in a lock-free atomic that interruption() reads, while the taken
 * array pairs each installed handler with its later restore.
 */
#include "app/cli/Interruption.h"

#include <signal.h>

#include <array>
#include <atomic>

namespace oravi::commands {

namespace {

constexpr std::array<int, 3> caught{SIGINT, SIGTERM, SIGHUP};

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free atomic");

// What each signal did before we took it over; only the main thread touches these.
std::array<struct sigaction, caught.size()> previous{};
std::array<bool, caught.size()> taken{};

void record(int signal) {
    int none = 0;
    // The exchange succeeds only while the value is still 0, so a later signal never replaces the
    // first one.
    received.compare_exchange_strong(none, signal);
}

}  // namespace

void catchInterruptions() {
    struct sigaction action {};
    action.sa_handler = record;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < caught.size(); ++i) {
        if (taken[i]) continue;
        struct sigaction before {};
        if (::sigaction(caught[i], nullptr, &before) != 0) continue;
        if (before.sa_handler == SIG_IGN) continue;
        if (::sigaction(caught[i], &action, &previous[i]) == 0) taken[i] = true;
    }
}

void releaseInterruptions() {
    for (std::size_t i = 0; i < caught.size(); ++i) {
        if (!taken[i]) continue;
        ::sigaction(caught[i], &previous[i], nullptr);
        taken[i] = false;
    }
    // The flag is cleared before the raise, so the raised signal meets the restored handling and
    // is not recorded again.
    if (const int signal = received.exchange(0); signal != 0) ::raise(signal);
}

int interruption() { return received.load(); }

}  // namespace oravi::commands
