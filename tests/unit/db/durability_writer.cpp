// The other process of the durability test: adds words to the store at argv[1] as fast as it
// can and writes one line "<word>" for each add the store acknowledged, until it is killed.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "db/connection.hpp"
#include "db/store.hpp"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    auto db = velmor::db::open_database(argv[1]);
    if (!db || !velmor::db::db_init_schema(*db)) return 3;
    const std::string prefix = argv[2];
    for (long n = 0;; ++n) {
        const std::string word = prefix + "-" + std::to_string(n);
        // A new topic every few words, so kills also land between the two inserts of an add.
        const std::string topic = "topic-" + prefix + "-" + std::to_string(n / 4);
        if (!velmor::db::db_add_word(*db, word, "meaning of " + word, topic)) return 4;
        // One write per line: a line on the pipe is an acknowledged add, never half a line.
        const std::string line = word + "\n";
        if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return 5;
        }
    }
}
