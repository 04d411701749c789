// The program's entry point: everything happens in velmor::startup::run.
#include "startup/run.hpp"

int main(int argc, char** argv) {
    velmor::startup::run(argc, argv);
}
