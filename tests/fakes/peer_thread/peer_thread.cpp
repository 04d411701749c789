// Starting, stopping and reporting for a fake peer's thread.
#include "peer_thread/peer_thread.hpp"

namespace velmor::fakes {
namespace {

// Returning G_SOURCE_REMOVE destroys the idle source after its one call, so the quit is not
// repeated on later iterations.
gboolean quit_loop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

}  // namespace

PeerThread::PeerThread(std::function<void(PeerThread&)> serve)
    : context_(g_main_context_new()),
      loop_(g_main_loop_new(context_, FALSE)),
      thread_([this, serve = std::move(serve)] {
          // Pushed as the thread default so that the sources and async callbacks serve sets up
          // attach to context_, which only run_loop and drain dispatch.
          g_main_context_push_thread_default(context_);
          serve(*this);
          g_main_context_pop_thread_default(context_);
      }) {}

PeerThread::~PeerThread() {
    // An idle source, not g_main_loop_quit: a quit sent before the loop runs would be lost.
    GSource* stop = g_idle_source_new();
    g_source_set_callback(stop, quit_loop, loop_, nullptr);
    g_source_attach(stop, context_);
    g_source_unref(stop);
    // The join waits for serve's teardown after the loop ends; only then are the loop and context,
    // which that thread still uses, released.
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

std::string PeerThread::wait_for_start() {
    std::unique_lock guard(mutex_);
    started_.wait(guard, [this] { return start_failure_.has_value(); });
    return start_failure_.value_or(std::string());
}

void PeerThread::report_start(const std::string& failure) {
    {
        std::lock_guard guard(mutex_);
        if (start_failure_) return;
        start_failure_ = failure;
    }
    started_.notify_all();
}

void PeerThread::run_loop() {
    g_main_loop_run(loop_);
}

void PeerThread::drain() {
    while (g_main_context_iteration(context_, FALSE)) {
    }
}

}  // namespace velmor::fakes
