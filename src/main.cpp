// The program's entry point: everything happens in velmor::lib::run.
#include "lib/run.hpp"

int main(int argc, char** argv) {
    velmor::lib::run(argc, argv);
}
