// A fatal start in a child process: its text, the release of the components and the shared
// states (in that order), and exit code 101.
#include "shell/fatal_start.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "shell/builder.hpp"

namespace velmor::shell {
namespace {

// Writes what happens to it on standard error, where the parent reads it.
class Noting final : public Component {
  public:
    explicit Noting(std::string name) : name_(std::move(name)) {}
    std::expected<ComponentOutcome, std::string> initialise(const AppHandle&) override {
        return ComponentOutcome::go_on;
    }
    void shut_down() override { std::fprintf(stderr, "stop %s\n", name_.c_str()); }

  private:
    std::string name_;
};

struct NotedState {
    ~NotedState() { std::fprintf(stderr, "state dropped\n"); }
};

struct Ending {
    int exit_code = -1;
    std::string output;  // standard error of the child
};

// Runs `body` in a child process whose standard error is captured; the body must not return.
Ending run_in_child(const std::function<void()>& body) {
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], STDERR_FILENO);
        close(pipe_ends[0]);
        body();
        _exit(0);
    }
    close(pipe_ends[1]);
    Ending ending;
    char buffer[256];
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
        ending.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) ending.exit_code = WEXITSTATUS(status);
    return ending;
}

TEST(FatalStart, WritesTheTextReleasesWhatTheShellHoldsAndExitsWith101) {
    auto ending = run_in_child([] {
        auto core = std::make_shared<AppCore>();
        core->components.push_back(std::make_unique<Noting>("first"));
        core->components.push_back(std::make_unique<Noting>("second"));
        core->states.manage(std::make_shared<NotedState>());
        static_cast<void>(initialise_components(AppHandle(core), *core));
        fatal_start(AppHandle(core), "Failed to setup app: no room");
    });
    EXPECT_EQ(ending.exit_code, 101);
    EXPECT_EQ(ending.output,
              "Failed to setup app: no room\nstop second\nstop first\nstate dropped\n");
}

TEST(FatalStart, BeforeTheApplicationExistsWritesTheTextAndExitsWith101) {
    auto ending =
        run_in_child([] { fatal_start("unable to create thread with 8MiB stack: none"); });
    EXPECT_EQ(ending.exit_code, 101);
    EXPECT_EQ(ending.output, "unable to create thread with 8MiB stack: none\n");
}

TEST(FatalStart, ReleasesComponentsOnlyOnceWhenTheLoopEndsAfterwards) {
    auto ending = run_in_child([] {
        auto core = std::make_shared<AppCore>();
        core->components.push_back(std::make_unique<Noting>("only"));
        static_cast<void>(initialise_components(AppHandle(core), *core));
        release_for_exit(*core);
        fatal_start(AppHandle(core), "late");
    });
    EXPECT_EQ(ending.exit_code, 101);
    EXPECT_EQ(ending.output, "stop only\nlate\n");
}

}  // namespace
}  // namespace velmor::shell
