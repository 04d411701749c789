// A joined POSIX thread with an explicit stack size.
#include "shell/sized_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace velmor::shell {

namespace {

// What the new thread runs. `work` points at the caller's function object, which stays valid
// because run_on_own_thread joins before it returns.
struct Job {
    std::string name;
    const std::function<void()>* work;
};

void* thread_entry(void* argument) {
    auto* job = static_cast<Job*>(argument);
    // Meant: a thread whose name cannot be set still does its work.
    (void)pthread_setname_np(pthread_self(), job->name.c_str());
    (*job->work)();
    return nullptr;
}

// Pairs pthread_attr_init with pthread_attr_destroy and destroys only attributes that were
// initialised.
class ThreadAttributes {
  public:
    ThreadAttributes() { ok_ = pthread_attr_init(&attributes_) == 0; }
    ~ThreadAttributes() {
        if (ok_) pthread_attr_destroy(&attributes_);
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;
    bool ok() const { return ok_; }
    pthread_attr_t* get() { return &attributes_; }

  private:
    pthread_attr_t attributes_{};
    bool ok_ = false;
};

}  // namespace

std::expected<void, std::string> run_on_own_thread(std::string_view name, std::size_t stack_size,
                                                   const std::function<void()>& work) {
    ThreadAttributes attributes;
    // A failed init is reported with the system's text for ENOMEM.
    if (!attributes.ok()) return std::unexpected(std::string(std::strerror(ENOMEM)));
    if (int error = pthread_attr_setstacksize(attributes.get(), stack_size); error != 0) {
        return std::unexpected(std::string(std::strerror(error)));
    }
    // The name is cut to the visible length because Linux refuses a longer thread name with
    // ERANGE. `job` stays on this stack for the thread's whole life, since the join below waits
    // for the thread.
    Job job{std::string(name.substr(0, visible_thread_name_length)), &work};
    pthread_t thread{};
    if (int error = pthread_create(&thread, attributes.get(), thread_entry, &job); error != 0) {
        return std::unexpected(std::string(std::strerror(error)) + " (os error " +
                               std::to_string(error) + ")");
    }
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace velmor::shell
