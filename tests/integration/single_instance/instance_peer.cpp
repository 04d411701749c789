// The other process of the single-instance tests: starts the component as the program does and
// prints its outcome ("exit_now", "go_on" or "error: ..."), then ends as the program would
// (0 after a hand-over, 3 as an ordinary instance, 4 on an error). With --hold as its first
// argument it keeps running as the first instance until it is killed.
#include <glib.h>

#include <cstdio>
#include <cstring>

#include "platform/single_instance/single_instance_component.hpp"

int main(int argc, char** argv) {
    const bool hold = argc > 1 && std::strcmp(argv[1], "--hold") == 0;
    auto core = std::make_shared<velmor::shell::AppCore>();
    core->identifier = "com.velmor.app";
    core->arguments.assign(argv, argv + argc);
    const velmor::shell::AppHandle app(core);

    velmor::single_instance::SingleInstanceComponent component(
        [](const velmor::shell::AppHandle&, std::string, std::vector<std::string>, std::string) {});
    auto outcome = component.initialise(app);
    if (!outcome) {
        std::printf("error: %s\n", outcome.error().c_str());
        return 4;
    }
    if (*outcome == velmor::shell::ComponentOutcome::exit_now) {
        std::printf("exit_now\n");
        return 0;
    }
    std::printf("go_on\n");
    std::fflush(stdout);
    if (hold) {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
    }
    component.shut_down();
    return 3;
}
