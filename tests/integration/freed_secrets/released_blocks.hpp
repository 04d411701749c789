// Watching the heap blocks a thread releases: each one is searched, just before it goes, for runs
// of given secrets, so a test can tell which secrets freed memory still held.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::freed_secrets {

// A run shorter than this is taken for chance: JSON keys and base64 alphabets share short runs.
inline constexpr std::size_t min_run_bytes = 8;

// What the released blocks held of one secret.
struct SecretTrace {
    std::string name;
    std::size_t secret_bytes = 0;
    // Blocks that held a run of at least min_run_bytes of it, and their sizes as the allocator
    // reports them (the first few).
    std::size_t blocks = 0;
    std::vector<std::size_t> block_sizes;
    // How many of its bytes those runs covered together, and the longest run in one block.
    std::size_t bytes_found = 0;
    std::size_t longest_run = 0;

    // "password: 2 freed blocks (40, 40 bytes), 25 of 25 bytes, longest run 25".
    std::string text() const;
};

struct Secret {
    std::string name;
    std::string_view text;
};

// Searches every block the constructing thread releases until stop() or destruction; other
// threads (a fake service serving on its own) are not watched. One scan at a time per thread.
// The secrets' texts must outlive the scan.
class ReleasedBlockScan {
  public:
    explicit ReleasedBlockScan(std::vector<Secret> secrets);
    ~ReleasedBlockScan();
    ReleasedBlockScan(const ReleasedBlockScan&) = delete;
    ReleasedBlockScan& operator=(const ReleasedBlockScan&) = delete;

    // Ends the watch and answers one trace per secret, in the order given.
    std::vector<SecretTrace> stop();

    // The watch's record, filled in while blocks are released (so nothing in it may allocate).
    struct State;

  private:
    State* state_;
    std::vector<std::string> names_;
};

}  // namespace velmor::freed_secrets
