// A fatal start: the text, the release of what the shell holds, exit code 101.
#include "shell/fatal_start.hpp"

#include <unistd.h>

#include <cstdio>

namespace velmor::shell {

namespace {

[[noreturn]] void end_process() {
    std::fflush(nullptr);
    // Worker tasks and the reminder thread may still run: no static destructor may run under
    // them, so the process ends without them, as at every other end of the run.
    _exit(fatal_start_exit_code);
}

void write_line(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace

void fatal_start(const std::string& text) {
    write_line(text);
    end_process();
}

void fatal_start(const AppHandle& app, const std::string& text) {
    write_line(text);
    app.release_for_exit();
    end_process();
}

}  // namespace velmor::shell
