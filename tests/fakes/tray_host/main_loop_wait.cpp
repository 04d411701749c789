// The main-loop pump used by the tray and single-instance tests.
#include "tray_host/main_loop_wait.hpp"

#include <glib.h>

namespace velmor::fakes {

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A ticking source makes each blocking iteration return soon even when nothing else happens.
    const guint tick = g_timeout_add(
        5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool reached = done();
    while (!reached && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        reached = done();
    }
    g_source_remove(tick);
    return reached;
}

}  // namespace velmor::fakes
