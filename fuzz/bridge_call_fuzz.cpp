// Fuzz target: page calls through the bridge message reader into command dispatch, on a real
// SQLite file. Most inputs describe well-formed calls of the program's commands with mutated
// arguments, so that they get past the JSON reader and into the commands; a few are raw text.
// Every message is also read by the JSON module's tree reader alone, which must build what
// nlohmann's parser builds.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/store_commands.hpp"
#include "common/json/tree_reading.hpp"
#include "common/wake_channel.hpp"
#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "db/store.hpp"
#include "dispatch/dispatch.hpp"
#include "same_json_tree.hpp"
#include "shell/app.hpp"
#include "shell/call_router.hpp"
#include "shell/command_call.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A call that is never answered is a fault; this is far longer than any command takes.
constexpr auto answer_timeout = 20s;

// The program's commands and the argument keys each reads. Names not listed still reach
// dispatch through the free-form choice, so a command added later is not out of reach.
struct CommandShape {
    const char* name;
    std::vector<const char*> keys;
};
const std::vector<CommandShape>& command_shapes() {
    static const std::vector<CommandShape> shapes = {
        {"add_word", {"word", "meaning", "topic"}},
        {"get_words", {"params"}},
        {"get_topics", {}},
        {"update_word", {"id", "word", "meaning"}},
        {"delete_word", {"id"}},
        {"toggle_topic", {"topic"}},
        {"get_settings", {}},
        {"update_settings", {"intervalMinutes", "isActive"}},
    };
    return shapes;
}

// One call's answer, set on whichever thread settles it.
struct Answer {
    std::mutex mutex;
    std::condition_variable settled_changed;
    bool settled = false;
    bool ok = false;
    std::string text;
};

// The database folder of this process, removed at exit. A memory-backed folder where there is
// one: the file is still a real SQLite file, but its syncs do not wait for a disk.
const std::filesystem::path& work_folder() {
    static const std::filesystem::path folder = [] {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = base / "velmor-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) abort();
        std::atexit([] { std::filesystem::remove_all(work_folder()); });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Texts that matter to the commands: topic names, sort fields and directions, odd UTF-8.
std::string pick_text(FuzzedDataProvider& data) {
    static const std::vector<std::string> known = {"",
                                                   "Verbs",
                                                   "verbs",
                                                   "word",
                                                   "meaning",
                                                   "asc",
                                                   "desc",
                                                   "DESC",
                                                   " ",
                                                   "%",
                                                   "_",
                                                   "'",
                                                   "\xc3\xa9t\xc3\xa9",
                                                   "\xff\xfe",
                                                   std::string("a\0b", 3),
                                                   "\xe2\x80\xae",
                                                   "x;DROP TABLE words"};
    if (data.ConsumeBool())
        return known[data.ConsumeIntegralInRange<std::size_t>(0, known.size() - 1)];
    return data.ConsumeRandomLengthString(64);
}

json pick_value(FuzzedDataProvider& data, int depth);

// Numbers around the edges that argument readers and SQLite care about.
json pick_number(FuzzedDataProvider& data) {
    switch (data.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
            return data.ConsumeIntegralInRange<std::int64_t>(-3, 40);
        case 1:
            return data.ConsumeIntegral<std::int64_t>();
        case 2:
            return data.ConsumeIntegral<std::uint64_t>();
        case 3:
            return data.ConsumeFloatingPoint<double>();
        case 4:
            return data.PickValueInArray({0.5, -1.0, 1e300, 2.0, 9.223372036854776e18});
        default:
            return data.PickValueInArray<std::int64_t>(
                {0, 1, -1, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN, 1440, 1441});
    }
}

json pick_value(FuzzedDataProvider& data, int depth) {
    const int kind = data.ConsumeIntegralInRange<int>(0, depth > 0 ? 6 : 4);
    switch (kind) {
        case 0:
            return nullptr;
        case 1:
            return data.ConsumeBool();
        case 2:
            return pick_number(data);
        case 3:
        case 4:
            return pick_text(data);
        case 5: {
            json array = json::array();
            const int count = data.ConsumeIntegralInRange<int>(0, 5);
            for (int i = 0; i < count; ++i) array.push_back(pick_value(data, depth - 1));
            return array;
        }
        default: {
            json object = json::object();
            const int count = data.ConsumeIntegralInRange<int>(0, 4);
            for (int i = 0; i < count; ++i) object[pick_text(data)] = pick_value(data, depth - 1);
            return object;
        }
    }
}

// The word-list query's parameters: mostly the shape the page sends, with mutated members.
json pick_params(FuzzedDataProvider& data) {
    if (data.ConsumeIntegralInRange<int>(0, 7) == 0) return pick_value(data, 2);
    const char* fields[] = {"topicId", "sortField", "sortDirection", "search"};
    json values[4];
    values[0] = data.ConsumeBool() ? json(data.ConsumeIntegralInRange<std::int64_t>(-1, 8))
                                   : pick_value(data, 1);
    values[1] = data.ConsumeBool() ? json(data.PickValueInArray({"word", "meaning", "topic", ""}))
                                   : pick_value(data, 1);
    values[2] = data.ConsumeBool() ? json(data.PickValueInArray({"asc", "desc", "DESC", "Desc"}))
                                   : pick_value(data, 1);
    values[3] = data.ConsumeBool() ? json(pick_text(data)) : pick_value(data, 1);
    const std::uint8_t present = data.ConsumeIntegral<std::uint8_t>();
    if (data.ConsumeIntegralInRange<int>(0, 3) == 0) {
        // The array form: the four values in field order (or a wrong count of them).
        json array = json::array();
        for (int i = 0; i < 4; ++i) {
            if ((present >> i) & 1U || i < 3) array.push_back(values[i]);
        }
        if (present & 0x80U) array.push_back(pick_value(data, 0));
        return array;
    }
    json object = json::object();
    for (int i = 0; i < 4; ++i) {
        // Every member is present most of the time; the missing ones test the refusal order.
        if ((present >> (i + 4)) & 1U && (present >> i) & 1U) continue;
        object[fields[i]] = values[i];
    }
    return object;
}

json pick_arguments(FuzzedDataProvider& data, const CommandShape* shape) {
    if (shape == nullptr || data.ConsumeIntegralInRange<int>(0, 15) == 0)
        return pick_value(data, 2);
    json args = json::object();
    for (const char* key : shape->keys) {
        const int how = data.ConsumeIntegralInRange<int>(0, 9);
        if (how == 0) continue;  // missing
        if (how == 1) {
            args[key] = pick_value(data, 2);  // any type
            continue;
        }
        const std::string name = key;
        if (name == "params") {
            args[key] = pick_params(data);
        } else if (name == "id" || name == "intervalMinutes") {
            args[key] = pick_number(data);
        } else if (name == "isActive") {
            args[key] = data.ConsumeBool();
        } else {
            args[key] = pick_text(data);
        }
    }
    if (data.ConsumeIntegralInRange<int>(0, 7) == 0) args[pick_text(data)] = pick_value(data, 1);
    return args;
}

// The bridge message text of one call.
std::string pick_message(FuzzedDataProvider& data) {
    const auto& shapes = command_shapes();
    const auto which = data.ConsumeIntegralInRange<std::size_t>(0, shapes.size());
    const CommandShape* shape = which < shapes.size() ? &shapes[which] : nullptr;
    json message = json::object();
    message["command"] = shape != nullptr ? std::string(shape->name) : pick_text(data);
    const int payload = data.ConsumeIntegralInRange<int>(0, 15);
    if (payload == 0) {
        json bytes = json::array();
        for (auto byte : data.ConsumeBytes<std::uint8_t>(data.ConsumeIntegralInRange<int>(0, 16))) {
            bytes.push_back(byte);
        }
        message["bytes"] = bytes;
    } else if (payload != 1) {  // 1: no arguments at all
        message["args"] = pick_arguments(data, shape);
    }
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Aborts when the tree reader and nlohmann's parser disagree about a text: its verdict, or the
// tree with the kind of number at each place.
void compare_tree_readers(const std::string& text) {
    const json expected = json::parse(text, nullptr, false);
    const auto read = velmor::json::read_json_tree(text);
    if (expected.is_discarded() == !read &&
        (!read || velmor::test_support::same_json_tree(*read, expected))) {
        return;
    }
    std::fprintf(stderr, "the tree reader %s %s, nlohmann's parser %s\n", read ? "read" : "refused",
                 text.c_str(), expected.is_discarded() ? "refused it" : expected.dump().c_str());
    abort();
}

// Reads and dispatches one message; aborts when a call is never answered or when a success
// answer is not one JSON value.
void run_message(const velmor::shell::AppHandle& app, const std::string& text) {
    compare_tree_readers(text);
    auto call = velmor::shell::parse_bridge_message(text);
    if (!call) return;
    auto answer = std::make_shared<Answer>();
    auto target = std::make_shared<velmor::shell::ReplyTarget>([answer](bool ok, std::string text) {
        {
            std::lock_guard guard(answer->mutex);
            answer->ok = ok;
            answer->text = std::move(text);
            answer->settled = true;
        }
        answer->settled_changed.notify_all();
    });
    const bool handled = velmor::dispatch::dispatch_command(
        app, velmor::shell::CommandCall{call->name, std::move(call->args),
                                        velmor::shell::Reply(target)});
    if (!handled) return;
    std::unique_lock guard(answer->mutex);
    if (!answer->settled_changed.wait_for(guard, answer_timeout, [&] { return answer->settled; })) {
        std::fprintf(stderr, "call %s was never answered\n", text.c_str());
        abort();
    }
    if (answer->ok && !json::accept(answer->text)) {
        std::fprintf(stderr, "call %s answered with a text that is not JSON: %s\n", text.c_str(),
                     answer->text.c_str());
        abort();
    }
}

// The application core with the store's states, kept for the whole run: starting its worker
// threads for every input would cost more than the input itself.
struct Rig {
    std::shared_ptr<velmor::shell::AppCore> core = std::make_shared<velmor::shell::AppCore>();
    std::shared_ptr<velmor::db::DbState> db =
        std::make_shared<velmor::db::DbState>(velmor::db::Connection(nullptr));
    std::shared_ptr<velmor::common::WakeChannel> wake =
        std::make_shared<velmor::common::WakeChannel>();

    Rig() {
        core->identifier = "com.velmor.app";
        core->states.manage(db);
        core->states.manage(
            std::make_shared<velmor::common::WakeSender>(velmor::common::WakeSender(wake)));
    }
};

// The database file as the program leaves it after start-up, made once; each input gets a copy.
const std::filesystem::path& template_file() {
    static const std::filesystem::path file = [] {
        const auto path = work_folder() / "template.db";
        auto connection = velmor::db::open_database(path.string());
        if (!connection || !velmor::db::db_init_schema(*connection)) abort();
        return path;
    }();
    return file;
}

// A fresh database file behind the rig's store state, so that every finding replays on its own.
// A store state left poisoned by a failed task cannot be used again; a new rig replaces it.
std::unique_ptr<Rig> fresh_rig(std::unique_ptr<Rig> rig) {
    if (!rig || rig->db->is_poisoned()) rig = std::make_unique<Rig>();
    auto lock = rig->db->lock();
    if (!lock) abort();
    **lock = velmor::db::Connection(nullptr);  // closes the file of the previous input
    const auto file = work_folder() / "velmor.db";
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::filesystem::remove(file.string() + suffix);
    }
    std::filesystem::copy_file(template_file(), file,
                               std::filesystem::copy_options::overwrite_existing);
    auto connection = velmor::db::open_database(file.string());
    if (!connection) abort();
    **lock = std::move(*connection);
    return rig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static std::unique_ptr<Rig> rig;
    rig = fresh_rig(std::move(rig));
    const velmor::shell::AppHandle app(rig->core);
    FuzzedDataProvider data(bytes, size);
    if (data.ConsumeIntegralInRange<int>(0, 15) == 0) {
        run_message(app, data.ConsumeRemainingBytesAsString());
    } else {
        // A few calls in a row, so that later ones meet the words and topics of earlier ones.
        const int calls = data.ConsumeIntegralInRange<int>(1, 4);
        for (int i = 0; i < calls && data.remaining_bytes() > 0; ++i) {
            run_message(app, pick_message(data));
        }
    }
    return 0;
}
