// The single running instance across real processes: hand-over of the working directory and the
// command line, stale sockets of killed instances, a lock holder that never answers, private
// modes, path limits, and messages that must be dropped.
#include <fcntl.h>
#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include "platform/single_instance/handover_listener.hpp"
#include "platform/single_instance/handover_message.hpp"
#include "platform/single_instance/handover_reader.hpp"
#include "platform/single_instance/handover_sender.hpp"
#include "platform/single_instance/instance_paths.hpp"
#include "platform/single_instance/single_instance_component.hpp"
#include "platform/single_instance/unique_fd.hpp"
#include "tray_host/main_loop_wait.hpp"
#include "tray_host/recording_backend.hpp"

namespace velmor::single_instance {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Must equal the identifier the peer program sets, so both processes derive the same folder, lock
// file and socket under XDG_RUNTIME_DIR.
constexpr const char* identifier = "com.velmor.app";
// Path of the peer executable. It is argv[0] of every peer run, so hand-overs from peers start
// with it.
constexpr const char* peer_program = SINGLE_INSTANCE_PEER;

// exit_code stays -1 when the spawn fails or the peer does not end with a normal exit. On a failed
// spawn, output holds the spawn error instead of the peer's standard output.
struct PeerResult {
    int exit_code = -1;
    std::string output;
};

// Runs the peer to its end in `cwd`, with this process's environment.
PeerResult run_peer(const std::vector<std::string>& args, const std::string& cwd) {
    // g_spawn_sync takes non-const gchar pointers but does not write through them. The pointers
    // refer to the caller's strings, which outlive the call.
    std::vector<gchar*> argv{const_cast<gchar*>(peer_program)};
    for (const auto& arg : args) argv.push_back(const_cast<gchar*>(arg.c_str()));
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gint status = 0;
    GError* error = nullptr;
    PeerResult result;
    // A null environment makes the peer inherit this process's environment, including the
    // XDG_RUNTIME_DIR set by the fixture and any ScopedEnv values. Only standard output is
    // captured.
    if (!g_spawn_sync(cwd.c_str(), argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                      nullptr, &status, &error)) {
        result.output = error->message;
        g_error_free(error);
        return result;
    }
    result.output = out;
    g_free(out);
    // A peer killed by a signal keeps the exit code of -1.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

// A peer left running as the first instance until it is killed.
struct HeldPeer {
    // Zero means no child to kill. kill_now resets it, so an explicit kill_now followed by the
    // destructor signals and reaps only once.
    GPid pid = 0;
    std::string first_line;

    ~HeldPeer() { kill_now(); }
    void kill_now() {
        if (pid <= 0) return;
        // SIGKILL gives the peer no chance to shut its component down, so its socket file stays
        // behind as a stale one.
        kill(pid, SIGKILL);
        int status = 0;
        // The child was spawned with G_SPAWN_DO_NOT_REAP_CHILD, so it is reaped here.
        waitpid(pid, &status, 0);
        pid = 0;
    }
};

std::unique_ptr<HeldPeer> start_holding_peer(const std::string& cwd) {
    gchar* argv[] = {const_cast<gchar*>(peer_program), const_cast<gchar*>("--hold"), nullptr};
    auto peer = std::make_unique<HeldPeer>();
    gint out = -1;
    if (!g_spawn_async_with_pipes(cwd.c_str(), argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                  nullptr, &peer->pid, nullptr, &out, nullptr, nullptr)) {
        // On a failed spawn the pid stays 0 and first_line stays empty, so the caller's check for
        // "go_on" fails without anything to clean up.
        return peer;
    }
    char c = 0;
    pollfd wanted{out, POLLIN, 0};
    // Reads one byte at a time until a newline, end of file or 20 s without data. The peer flushes
    // "go_on\n" before it starts its main loop, so the line arrives while the peer keeps running.
    while (poll(&wanted, 1, 20000) > 0 && read(out, &c, 1) == 1 && c != '\n') {
        peer->first_line += c;
    }
    close(out);
    return peer;
}

// Builds two 32-bit values, tag then length, each least significant byte first. For example, a
// length of 4 becomes the bytes 04 00 00 00.
std::vector<std::uint8_t> header(std::uint32_t tag, std::uint32_t length) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t value : {tag, length}) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(std::uint8_t(value >> shift));
    }
    return bytes;
}

// Appends the text's bytes, including embedded NULs, when the string was built with an explicit
// length such as std::string("x\0", 2).
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> head, const std::string& text) {
    head.insert(head.end(), text.begin(), text.end());
    return head;
}

// The resident set of this process, in KiB, as the kernel counts it.
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The line reads like "VmRSS:    1234 kB". std::stol skips the leading spaces and stops at
        // " kB". If no such line is found, the result is -1.
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// User and system CPU time of this process so far.
std::chrono::microseconds cpu_time() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto micros = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    // Sums user and system time. In the descriptor test, CPU spent by other threads during a sleep
    // shows up here.
    return std::chrono::duration_cast<std::chrono::microseconds>(micros(usage.ru_utime) +
                                                                 micros(usage.ru_stime));
}

// Sets an environment variable for one scope, or removes it when `value` is null.
class ScopedEnv {
  public:
    // The name pointer is stored as given, so it must outlive the object. String literals do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // Restores the value that existed before the scope, or removes the variable if there was
        // none.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// Each test gets a fresh runtime folder through XDG_RUNTIME_DIR, so instance paths, sockets and
// locks never collide between tests. Peers inherit the same value.
class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gchar* made = g_dir_make_tmp("velmor-run-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        runtime = made;
        g_free(made);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // The working folder has a space and a non-ASCII character, so the hand-over must carry
        // the directory byte for byte.
        work = runtime + "/work dir ü";
        fs::create_directory(work);
    }

    void TearDown() override {
        // The component is destroyed while its folder still exists. Only then is the folder
        // removed.
        component.reset();
        std::error_code ignored;
        fs::remove_all(runtime, ignored);
    }

    // Folder, lock file and socket paths for the identifier under this test's runtime folder.
    InstancePaths paths() { return *instance_paths(identifier, runtime); }

    // Makes this process the first instance.
    void become_first() {
        // Every hand-over the instance receives is recorded in received, after checking that it
        // was delivered with this application's handle.
        component = std::make_unique<SingleInstanceComponent>(
            [this](const shell::AppHandle& handle, std::string cwd, std::vector<std::string> args,
                   std::string token) {
                EXPECT_EQ(handle.identifier(), identifier);
                received.push_back({std::move(cwd), std::move(args), std::move(token)});
            });
        auto outcome = component->initialise(fakes::app_over(backend, identifier));
        ASSERT_TRUE(outcome.has_value()) << outcome.error();
        // Anything but go_on means this process did not become the first instance.
        ASSERT_EQ(*outcome, shell::ComponentOutcome::go_on);
    }

    // A connection to the instance; with `nonblocking` a full backlog gives no descriptor
    // instead of waiting.
    UniqueFd connect_raw(bool nonblocking = false) {
        // Connects to the socket at paths().socket. The socket path is copied with its terminating
        // NUL into sun_path.
        UniqueFd fd(
            socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = paths().socket;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int connected =
            connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
        // A non-blocking connect to a Unix socket whose listen backlog is full fails with EAGAIN.
        // That is reported as an empty descriptor instead of a failure.
        if (nonblocking && connected != 0 && errno == EAGAIN) return UniqueFd();
        EXPECT_EQ(connected, 0) << g_strerror(errno);
        return fd;
    }

    // A real second start hands over and the instance receives it.
    void expect_a_real_hand_over_arrives(const std::string& marker) {
        // Cleared so that at(0) is the hand-over of this peer and not one from earlier in the
        // test.
        received.clear();
        const PeerResult peer = run_peer({marker}, work);
        EXPECT_EQ(peer.exit_code, 0) << peer.output;
        // Hand-overs reach the callback only while the main loop runs, so the loop is pumped until
        // one has arrived.
        ASSERT_TRUE(fakes::pump_until([&] { return !received.empty(); }));
        EXPECT_EQ(received.at(0).args, (std::vector<std::string>{peer_program, marker}));
    }

    // Sends `bytes` on a connection of its own, ends the sending side and runs the main loop
    // until the instance has closed the connection, that is until it is done with the message.
    void send_raw(const std::vector<std::uint8_t>& bytes) {
        UniqueFd fd = connect_raw();
        if (!bytes.empty()) {
            ASSERT_EQ(send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(bytes.size()));
        }
        // Closing the sending side gives the instance end of file. A message cut short is then
        // seen as ended instead of awaited.
        shutdown(fd.get(), SHUT_WR);
        const bool closed = fakes::pump_until([&] {
            pollfd wanted{fd.get(), POLLIN, 0};
            if (poll(&wanted, 1, 0) <= 0) return false;
            char c = 0;
            // When a recv returns 0, the instance has closed its end. The instance is done with
            // this message before the next one is sent.
            return recv(fd.get(), &c, 1, MSG_DONTWAIT) == 0;
        });
        ASSERT_TRUE(closed) << "the instance never closed the connection";
    }

    std::string runtime;
    std::string work;
    fakes::RecordingBackend backend;
    std::unique_ptr<SingleInstanceComponent> component;
    std::vector<Handover> received;
};

TEST_F(SingleInstanceTest, ASecondStartHandsOverItsDirectoryAndCommandLineAndEnds) {
    become_first();
    // The second start passes no arguments at all, so its command line is just the program path.
    const std::vector<std::vector<std::string>> starts{
        {"--flag", "two words", "ünïcode"},
        {},
    };
    for (const auto& args : starts) {
        const PeerResult peer = run_peer(args, work);
        EXPECT_EQ(peer.exit_code, 0) << peer.output;
        EXPECT_EQ(peer.output, "exit_now\n");
    }
    // Waits for at least two hand-overs, then requires exactly two, in the order the peers ran.
    ASSERT_TRUE(fakes::pump_until([&] { return received.size() >= 2; }));
    ASSERT_EQ(received.size(), 2u);
    for (std::size_t at = 0; at < starts.size(); ++at) {
        // The expected command line is the peer's full argv, with the program path as its first
        // element.
        std::vector<std::string> command_line{peer_program};
        command_line.insert(command_line.end(), starts[at].begin(), starts[at].end());
        EXPECT_EQ(received[at].cwd, work);
        EXPECT_EQ(received[at].args, command_line);
    }
}

TEST_F(SingleInstanceTest, FolderIsPrivateAndSocketIsForTheUserOnly) {
    become_first();
    struct stat folder {};
    // lstat checks the entry itself, so a symlink in place of the folder or socket would fail the
    // type checks.
    ASSERT_EQ(lstat(paths().folder.c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.st_uid, geteuid());
    struct stat socket_file {};
    ASSERT_EQ(lstat(paths().socket.c_str(), &socket_file), 0);
    EXPECT_TRUE(S_ISSOCK(socket_file.st_mode));
    EXPECT_EQ(socket_file.st_mode & 07777, 0600u);
    // The folder is named after the identifier with "-sic", directly under the runtime folder.
    EXPECT_EQ(paths().folder, runtime + "/com.velmor.app-sic");
}

TEST_F(SingleInstanceTest, ASocketLeftByAKilledInstanceDoesNotStopTheNext) {
    auto holder = start_holding_peer(work);
    ASSERT_EQ(holder->first_line, "go_on");
    holder->kill_now();
    // The killed peer never removed its socket. The next start must cope with a socket file that
    // no one listens on.
    ASSERT_TRUE(fs::exists(fs::symlink_status(paths().socket))) << "the socket should be stale";

    // This process must become the first instance despite the stale socket, then receive a real
    // peer's hand-over.
    become_first();
    const PeerResult peer = run_peer({"again"}, work);
    EXPECT_EQ(peer.exit_code, 0) << peer.output;
    ASSERT_TRUE(fakes::pump_until([&] { return !received.empty(); }));
    EXPECT_EQ(received.at(0).args, (std::vector<std::string>{peer_program, "again"}));
}

TEST_F(SingleInstanceTest, WhenTheLockHolderNeverAnswersTheStartGoesOnAsAnOrdinaryInstance) {
    // The test takes the lock itself and never listens. For the peer, a lock holder exists but no
    // socket answers.
    ASSERT_TRUE(ensure_private_folder(paths().folder).has_value());
    UniqueFd lock(open(paths().lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(flock(lock.get(), LOCK_EX | LOCK_NB), 0);

    const PeerResult peer = run_peer({}, work);
    // Exit code 3 with "go_on" is how the peer ends as an ordinary instance. It must not have
    // created a socket either.
    EXPECT_EQ(peer.exit_code, 3) << peer.output;
    EXPECT_EQ(peer.output, "go_on\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(paths().socket)));
}

TEST_F(SingleInstanceTest, ASecondStartWaitsForAFirstThatListensLate) {
    // The first instance takes its lock a moment before it listens; a second start arriving in
    // between keeps trying instead of giving up.
    ASSERT_TRUE(ensure_private_folder(paths().folder).has_value());
    // The sender starts before any listener exists and has 10 s in total. The 300 ms of pumping
    // lets its first attempts fail.
    const auto message = encode_handover("/late", {"prog"});
    auto sent = std::async(std::launch::async, [&] {
        return send_handover(paths().socket, message, std::chrono::seconds(10));
    });
    fakes::pump_until([] { return false; }, std::chrono::milliseconds(300));

    // The listener is started directly, without the component, in the
    // lock-taken-but-not-yet-listening gap that the sender must wait through.
    auto listener = HandoverListener::start(
        paths().socket, [this](Handover handover) { received.push_back(std::move(handover)); });
    ASSERT_TRUE(listener.has_value()) << listener.error();
    ASSERT_TRUE(fakes::pump_until([&] { return !received.empty(); }));
    // Waits for the sender's result, which must be success once the late listener took the
    // message.
    auto result = sent.get();
    EXPECT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(received.at(0).cwd, "/late");
}

TEST_F(SingleInstanceTest, ShuttingDownRemovesTheSocketAndFreesTheLock) {
    become_first();
    // After shutting down, the socket is gone but the lock file stays. Only the lock itself is
    // released, so a peer can take it and go on as an ordinary instance with exit code 3.
    component->shut_down();
    EXPECT_FALSE(fs::exists(fs::symlink_status(paths().socket)));
    EXPECT_TRUE(fs::exists(paths().lock_file));
    const PeerResult peer = run_peer({}, work);
    EXPECT_EQ(peer.exit_code, 3) << peer.output;
    EXPECT_EQ(peer.output, "go_on\n");
    // A second shut_down after the first must run without crashing.
    component->shut_down();
}

TEST_F(SingleInstanceTest, SocketPathsUpToTheKernelLimitWorkAndLongerOnesAreRefused) {
    // For example, with a runtime path of r bytes and a length of 107, the filler is 107 - fixed -
    // r - 1 x's. The base is then 107 - fixed bytes long, and appending the fixed part gives
    // exactly 107.
    const std::size_t fixed = std::string("/com.velmor.app-sic/com.velmor.app-siw").size();
    for (const std::size_t socket_length : {std::size_t{107}, std::size_t{108}}) {
        const std::size_t filler = socket_length - fixed - runtime.size() - 1;
        const std::string base = runtime + "/" + std::string(filler, 'x');
        fs::create_directory(base);
        setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
        // A null hand-over callback. Only the start-up outcome matters here.
        SingleInstanceComponent instance(nullptr);
        auto outcome = instance.initialise(fakes::app_over(backend, identifier));
        // The larger length must be refused with the error text checked below, which names 108
        // bytes against at most 107.
        if (socket_length <= max_socket_path) {
            ASSERT_TRUE(outcome.has_value()) << outcome.error();
            EXPECT_EQ(*outcome, shell::ComponentOutcome::go_on);
            const auto socket = base + "/com.velmor.app-sic/com.velmor.app-siw";
            ASSERT_EQ(socket.size(), socket_length);
            EXPECT_TRUE(fs::exists(fs::symlink_status(socket)));
        } else {
            ASSERT_FALSE(outcome.has_value());
            EXPECT_THAT(outcome.error(), HasSubstr("has 108 bytes, at most 107 are possible"));
        }
    }
}

TEST_F(SingleInstanceTest, UnsafeFoldersAreRefusedAndLooseModesTightened) {
    const std::string folder = paths().folder;
    const std::string elsewhere = runtime + "/elsewhere";
    fs::create_directory(elsewhere);

    // A symlink to a folder of the user's own is refused rather than followed.
    fs::create_directory_symlink(elsewhere, folder);
    auto through_link = ensure_private_folder(folder);
    ASSERT_FALSE(through_link.has_value());
    EXPECT_THAT(through_link.error(), HasSubstr("is not a folder owned by this user"));
    fs::remove(folder);

    std::ofstream(folder) << "not a folder";
    auto over_file = ensure_private_folder(folder);
    ASSERT_FALSE(over_file.has_value());
    EXPECT_THAT(over_file.error(), HasSubstr("is not a folder owned by this user"));
    fs::remove(folder);

    fs::create_directory(folder);
    // A folder that is the user's but too open is accepted and tightened to 0700.
    chmod(folder.c_str(), 0755);
    ASSERT_TRUE(ensure_private_folder(folder).has_value());
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(SingleInstanceTest, MalformedMessagesAreDroppedAndAStalledPeerBlocksNobody) {
    become_first();
    // This connection stays open and silent for the whole test. The valid hand-over at the end
    // must still arrive, so one stalled peer cannot hold up the others.
    UniqueFd stalled = connect_raw();

    // Each case is either cut short or breaks one rule. An announced length past handover_max_text
    // comes with no text. A length of 10 is followed by only 4 bytes. A 4-byte text lacks its
    // final NUL. A 5-byte text has a NUL in the middle. A 4-byte text is not UTF-8. An empty byte
    // string, three bytes and a wrong tag are also included.
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> malformed{
        {"nothing", {}},
        {"part of a header", {0x06, 0x06, 0x00}},
        {"wrong tag", header(1543, 2) + std::string("x\0", 2)},
        {"empty text", header(1542, 0)},
        {"text over the limit", header(1542, handover_max_text + 1)},
        {"text cut short", header(1542, 10) + std::string("/a|b")},
        {"no final NUL", header(1542, 4) + std::string("/a|b")},
        {"NUL inside", header(1542, 5) + std::string("/a\0b\0", 5)},
        {"not UTF-8", header(1542, 4) + std::string("/\xff\xfe\0", 4)},
    };
    for (const auto& [name, bytes] : malformed) {
        SCOPED_TRACE(name);
        // send_raw returns only after the instance has closed the connection. When the loop ends,
        // every malformed message has been handled and dropped.
        send_raw(bytes);
    }
    EXPECT_THAT(received, IsEmpty());

    // A well-formed message sent the same way after all the malformed ones must be delivered
    // intact.
    send_raw(encode_handover("/valid", {"prog", "arg"}));
    ASSERT_TRUE(fakes::pump_until([&] { return !received.empty(); }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].cwd, "/valid");
    EXPECT_THAT(received[0].args, ElementsAre("prog", "arg"));
}

TEST_F(SingleInstanceTest, TheActivationTokenOfASecondStartTravelsWithItsHandOver) {
    become_first();
    struct Case {
        const char* name;
        const char* xdg_token;
        const char* startup_id;
        std::string expected;
    };
    // XDG_ACTIVATION_TOKEN is preferred over DESKTOP_STARTUP_ID, and the startup id is used only
    // without it. With neither, or with a token containing a tab, the hand-over carries an empty
    // token.
    const std::vector<Case> cases{
        {"activation token", "wl-token-1", "x11-id", "wl-token-1"},
        {"startup id when there is no activation token", nullptr, "gnome-1_TIME42",
         "gnome-1_TIME42"},
        {"none", nullptr, nullptr, ""},
        {"a token that is not printable is left out", "bad\ttoken", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in this process so the peer inherits them through run_peer. Both are restored or
        // removed when the case ends.
        const ScopedEnv xdg("XDG_ACTIVATION_TOKEN", c.xdg_token);
        const ScopedEnv startup("DESKTOP_STARTUP_ID", c.startup_id);
        received.clear();
        const PeerResult peer = run_peer({"x"}, work);
        EXPECT_EQ(peer.exit_code, 0) << peer.output;
        ASSERT_TRUE(fakes::pump_until([&] { return !received.empty(); }));
        EXPECT_EQ(received.at(0).activation_token, c.expected);
        EXPECT_EQ(received.at(0).cwd, work);
    }
}

TEST_F(SingleInstanceTest, APeerTricklingBytesIsDroppedAtTheDeadlineAndHandOversGoOn) {
    become_first();
    // One byte every 200 ms would keep a per-read time-out from ever running out.
    UniqueFd trickling = connect_raw();
    std::atomic<bool> dropped{false};
    const auto started = std::chrono::steady_clock::now();
    std::thread trickle([&] {
        const auto message = encode_handover("/slow", {"prog"});
        for (std::size_t at = 0; at < message.size() && !dropped; ++at) {
            if (send(trickling.get(), &message[at], 1, MSG_NOSIGNAL) != 1) break;
            pollfd closed{trickling.get(), POLLIN, 0};
            if (poll(&closed, 1, 200) > 0) break;
        }
        dropped = true;
    });
    // The main thread pumps the loop so the instance can read and then drop the peer. The trickle
    // thread sets dropped when it stops for any reason.
    const bool ended = fakes::pump_until([&] { return dropped.load(); }, std::chrono::seconds(10));
    trickle.join();
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(ended) << "the trickling peer was never dropped";
    char c = 0;
    // A recv returning 0 means the instance closed the connection in an orderly way.
    EXPECT_EQ(recv(trickling.get(), &c, 1, MSG_DONTWAIT), 0) << "the instance closed it";
    // The peer must have been kept for at least 1.5 s. A drop earlier than that would mean the
    // deadline was not what ended it.
    EXPECT_GE(took, std::chrono::milliseconds(1500)) << "dropped before its deadline";
    EXPECT_THAT(received, IsEmpty());

    expect_a_real_hand_over_arrives("after the trickle");
}

TEST_F(SingleInstanceTest, AFloodOfLargeAnnouncedLengthsKeepsMemoryBounded) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // At most 3000 peers, and at least 100 descriptors below the soft limit. For example, a limit
    // of 1024 gives 924 peers.
    const std::size_t peers_wanted = std::min<std::size_t>(3000, files.rlim_cur - 100);
    become_first();
    const long before = resident_kib();

    // Each peer announces the largest text and sends a little of it, then stalls.
    std::vector<UniqueFd> peers;
    std::size_t refused = 0;
    // Each peer announces the largest text and sends only 1024 bytes of it. Memory should grow
    // with the bytes that arrived, not with the lengths announced.
    const auto head = header(handover_tag, handover_max_text) + std::string(1024, 'a');
    for (std::size_t at = 0; at < peers_wanted; ++at) {
        // Non-blocking, because a blocking connect against a full backlog would wait on an
        // instance that runs in this same thread.
        UniqueFd fd = connect_raw(true);
        if (!fd) {
            ++refused;
            continue;
        }
        (void)send(fd.get(), head.data(), head.size(), MSG_NOSIGNAL);
        peers.push_back(std::move(fd));
    }
    // Gives the instance half a second to accept and read what the peers sent before the resident
    // set is measured.
    fakes::pump_until([] { return false; }, std::chrono::milliseconds(500));
    const long during = resident_kib();
    std::printf(
        "[ figures ] %zu peers announcing %zu bytes each (%zu refused by the backlog): "
        "resident set %ld KiB before, %ld KiB during the flood (+%ld KiB)\n",
        peers_wanted, handover_max_text, refused, before, during, during - before);
    // Growth must stay under 64 MiB, which is 64 * 1024 KiB.
    EXPECT_LT(during - before, 64 * 1024) << "KiB grown under the flood";

    peers.clear();
    // Closing every peer must leave the instance able to take a real hand-over.
    expect_a_real_hand_over_arrives("after the flood");
}

TEST_F(SingleInstanceTest, WithoutDescriptorsLeftTheListenerWaitsInsteadOfSpinning) {
    become_first();
    // Sockets made while descriptors remain; then the process's limit is lowered below every
    // free descriptor number and they connect, so the listener's accept fails for lack of one.
    std::vector<UniqueFd> waiting;
    for (int at = 0; at < 4; ++at) {
        // Created before the limit is lowered, while descriptors can still be had.
        waiting.emplace_back(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    }
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlimit original = files;
    // dup returns the lowest free descriptor number. If it returns 7, then 0 to 6 are all in use.
    // A limit of 7 then leaves no new descriptor, and accept fails for lack of one.
    const int lowest_free = dup(0);
    ASSERT_GE(lowest_free, 0);
    close(lowest_free);
    files.rlim_cur = static_cast<rlim_t>(lowest_free);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, paths().socket.c_str(), paths().socket.size() + 1);
    for (const UniqueFd& fd : waiting) {
        // Each connect succeeds by queuing on the listener, even though accept cannot take it.
        EXPECT_EQ(connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }

    const auto cpu_before = cpu_time();
    // This thread only sleeps, so any CPU time counted over the second is spent by the process's
    // other threads.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto spent = cpu_time() - cpu_before;
    // The limit is restored before the expectation can fail, so later tests and the hand-over
    // below have descriptors again.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);
    std::printf("[ figures ] CPU time over 1 s without descriptors: %lld us\n",
                static_cast<long long>(spent.count()));
    EXPECT_LT(spent, std::chrono::milliseconds(300)) << "the accept loop spins";

    // Closing the queued connections must leave the instance able to take a real hand-over.
    waiting.clear();
    expect_a_real_hand_over_arrives("with descriptors again");
}

// Each case is fed in pieces of 1 byte, 7 bytes and all at once. No piece is larger than
// reader.wanted(), since feeding more than that is refused.
TEST(HandoverReader, ReadsTheMessageAndAnOptionalTokenHoweverTheBytesAreCut) {
    const auto message = encode_handover("/w", {"prog", "a"});
    const auto token = encode_activation_token("tok-1");
    auto joined = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        HandoverReader::State expected;
        std::string expected_token;
    };
    // A trailing token is optional. A token that is cut short, not printable or over its limit is
    // dropped, as is an unknown message after it, and the hand-over is still done. Only cutting
    // the message itself fails.
    const std::vector<Case> cases{
        {"message alone", message, HandoverReader::State::done, ""},
        {"message and token", joined(message, token), HandoverReader::State::done, "tok-1"},
        {"token cut short", joined(message, std::vector(token.begin(), token.end() - 2)),
         HandoverReader::State::done, ""},
        {"an unknown message after it", joined(message, header(1600, 3) + std::string("ab")),
         HandoverReader::State::done, ""},
        {"a token that is not printable",
         joined(message, header(activation_token_tag, 3) + std::string("a\n\0", 3)),
         HandoverReader::State::done, ""},
        {"message cut short", std::vector(message.begin(), message.end() - 1),
         HandoverReader::State::failed, ""},
        {"token over its limit", joined(message, header(activation_token_tag, 5000)),
         HandoverReader::State::done, ""},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.bytes.size()}) {
            SCOPED_TRACE(c.name + ", pieces of " + std::to_string(piece));
            HandoverReader reader;
            std::size_t at = 0;
            while (at < c.bytes.size() && reader.state() == HandoverReader::State::reading) {
                const std::size_t size = std::min({piece, reader.wanted(), c.bytes.size() - at});
                reader.feed(std::span(c.bytes).subspan(at, size));
                at += size;
            }
            // end() marks the end of input. It settles the state of a reader that was still
            // waiting for bytes.
            reader.end();
            ASSERT_EQ(reader.state(), c.expected);
            // Only a done reader has a hand-over to check.
            if (c.expected != HandoverReader::State::done) continue;
            EXPECT_EQ(reader.handover()->cwd, "/w");
            EXPECT_THAT(reader.handover()->args, ElementsAre("prog", "a"));
            EXPECT_EQ(reader.handover()->activation_token, c.expected_token);
        }
    }
}

TEST(HandoverReader, HoldsOnlyTheBytesThatArrivedWhateverLengthWasAnnounced) {
    HandoverReader reader;
    // After a header announcing the largest text, the reader wants that many bytes but has
    // buffered none of them.
    reader.feed(header(handover_tag, handover_max_text));
    EXPECT_EQ(reader.wanted(), handover_max_text);
    const std::string some(100, 'a');
    reader.feed(std::span(reinterpret_cast<const std::uint8_t*>(some.data()), some.size()));
    EXPECT_EQ(reader.buffered(), 100u);
    EXPECT_EQ(reader.wanted(), handover_max_text - 100);
    // Asking it to take more than it wants is refused rather than buffered.
    const std::vector<std::uint8_t> too_much(handover_max_text, 'a');
    // Offering more than wanted() fails the reader, and the 100 bytes it held are released as
    // well.
    EXPECT_EQ(reader.feed(too_much), HandoverReader::State::failed);
    EXPECT_EQ(reader.buffered(), 0u);
}

TEST(HandoverMessage, EncodesWhatTheReceiverReadsBack) {
    struct Case {
        std::string name;
        std::string cwd;
        std::vector<std::string> args;
        std::string expected_cwd;
        std::vector<std::string> expected_args;
    };
    // A single argument of handover_max_text bytes makes the text too long. The expected result
    // keeps no arguments at all, not even "p".
    const std::string too_long(handover_max_text, 'a');
    const std::vector<Case> cases{
        {"plain", "/home/u", {"/usr/bin/velmor", "-x"}, "/home/u", {"/usr/bin/velmor", "-x"}},
        {"no arguments", "/", {}, "/", {}},
        {"empty arguments kept", "/w", {"", ""}, "/w", {"", ""}},
        {"directory not UTF-8 is sent empty", "/bad\xff", {"p"}, "", {"p"}},
        {"arguments made valid", "/w", {"a\xffz"}, "/w", {"a\xEF\xBF\xBDz"}},
        {"arguments that do not fit are left out", "/w", {"p", too_long}, "/w", {}},
    };
    for (const Case& c : cases) {
        const auto message = encode_handover(c.cwd, c.args);
        ASSERT_GE(message.size(), handover_header_size) << c.name;
        const std::span<const std::uint8_t, handover_header_size> head(message.data(),
                                                                       handover_header_size);
        auto length = handover_text_length(head);
        ASSERT_TRUE(length.has_value()) << c.name << ": " << length.error();
        // The length in the header must count exactly the bytes that follow it.
        ASSERT_EQ(*length, message.size() - handover_header_size) << c.name;
        auto decoded = decode_handover_text(std::span(message).subspan(handover_header_size));
        ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error();
        EXPECT_EQ(decoded->cwd, c.expected_cwd) << c.name;
        EXPECT_EQ(decoded->args, c.expected_args) << c.name;
    }
}

}  // namespace
}  // namespace velmor::single_instance
