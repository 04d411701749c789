// Build-time generator: writes the program's command table (names, argument keys and kinds, in
// table order) and the records' keys to a JSON file, {"commands":[...],"records":{...}}, against
// which the interface's tests check the pages' calls and record types.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "dispatch/command_table.hpp"
#include "dispatch/command_table_json.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: velmor_command_table OUTPUT\n";
        return 2;
    }
    const std::string output = argv[1];
    const std::string json =
        "{\"commands\":" +
        velmor::dispatch::command_table_json(velmor::dispatch::program_command_table()) +
        ",\"records\":" + velmor::dispatch::record_keys_json() + "}\n";
    // Written beside the output and renamed over it, so a failed run leaves no half file.
    const std::string partial = output + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << json;
        file.close();
        if (!file) {
            std::cerr << "velmor_command_table: cannot write " << partial << "\n";
            return 1;
        }
    }
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        std::cerr << "velmor_command_table: cannot rename " << partial << " to " << output << "\n";
        return 1;
    }
    return 0;
}
