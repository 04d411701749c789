// The word list of one topic with 100,000 words: the whole command (dispatch, store, JSON answer)
// against the bare loop over the same statement, and the ratio of the two, with the system's
// allocator as it comes (no tunables).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "commands/store_commands.hpp"
#include "db/store.hpp"
#include "db/word_list_json.hpp"
#include "db/word_query.hpp"
#include "dispatch/answer_json.hpp"
#include "dispatch/dispatch.hpp"

namespace {

using namespace velmor;

constexpr int word_count = 100'000;
constexpr std::int64_t topic_id = 1;

const db::GetWordsParams query_params{topic_id, "word", "asc", std::nullopt};

void check(int code, sqlite3* handle, const char* what) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(handle));
    }
}

// A database file in a fresh temporary folder, with one topic holding `word_count` words; a
// third of them have been shown.
class WordStore {
  public:
    WordStore() {
        std::string pattern = std::filesystem::temp_directory_path() / "velmor-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        auto connection = db::open_database((folder_ / "velmor.db").string());
        if (!connection) throw std::runtime_error(connection.error());
        if (auto schema = db::db_init_schema(*connection); !schema) {
            throw std::runtime_error(schema.error());
        }
        fill(connection->get());
        state_ = std::make_shared<commands::DbState>(std::move(*connection));
    }
    ~WordStore() {
        state_.reset();
        std::filesystem::remove_all(folder_);
    }
    WordStore(const WordStore&) = delete;
    WordStore& operator=(const WordStore&) = delete;

    const std::shared_ptr<commands::DbState>& state() const { return state_; }

  private:
    static void fill(sqlite3* handle) {
        check(sqlite3_exec(handle,
                           "BEGIN; INSERT INTO topics (topic, is_active) VALUES ('Verbs', 1);",
                           nullptr, nullptr, nullptr),
              handle, "topic");
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(
                  handle, "INSERT INTO words (word, meaning, topic) VALUES (?1, ?2, 'Verbs')", -1,
                  &insert, nullptr),
              handle, "prepare");
        for (int i = 0; i < word_count; ++i) {
            // Scattered numbers, so that the sort has real work to do.
            const int n = static_cast<int>((static_cast<long long>(i) * 7919) % word_count);
            const std::string word = "word-" + std::to_string(n);
            const std::string meaning =
                "the meaning of word " + std::to_string(n) + ", with a \"quoted\" part";
            sqlite3_bind_text(insert, 1, word.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, meaning.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(insert), handle, "insert");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        check(sqlite3_exec(handle,
                           "UPDATE words SET times_shown = 2, last_shown = CURRENT_TIMESTAMP "
                           "WHERE id % 3 = 0; COMMIT;",
                           nullptr, nullptr, nullptr),
              handle, "shown");
    }

    std::filesystem::path folder_;
    std::shared_ptr<commands::DbState> state_;
};

const nlohmann::json& get_words_args() {
    static const nlohmann::json args = {
        {"params", {{"topicId", topic_id}, {"sortField", "word"}, {"sortDirection", "asc"}}}};
    return args;
}

// One get_words call through dispatch; the sink lets the text go at once, as the shell does once
// it has handed it to the page. Gives the answer's size, or its error text.
std::expected<std::size_t, std::string> dispatch_get_words(const shell::AppHandle& app) {
    std::expected<std::size_t, std::string> outcome = std::unexpected(std::string("no answer"));
    auto target = std::make_shared<shell::ReplyTarget>([&](bool ok, std::string text) {
        if (ok) {
            outcome = text.size();
        } else {
            outcome = std::unexpected(std::move(text));
        }
    });
    dispatch::dispatch_command(app,
                               {"get_words", get_words_args(), shell::Reply(std::move(target))});
    return outcome;
}

shell::AppHandle store_app(const WordStore& store) {
    auto core = std::make_shared<shell::AppCore>();
    core->states.manage(store.state());
    return shell::AppHandle(core);
}

void get_words_through_dispatch(benchmark::State& bench, const WordStore& store) {
    const shell::AppHandle app = store_app(store);
    std::expected<std::size_t, std::string> outcome;
    for (auto _ : bench) {
        outcome = dispatch_get_words(app);
        benchmark::DoNotOptimize(outcome);
    }
    if (!outcome) {
        bench.SkipWithError(outcome.error().c_str());
        return;
    }
    bench.counters["answer_bytes"] = static_cast<double>(*outcome);
}

// One pass of the same statement, reading every column of every row into locals only. Gives
// the number of rows.
std::int64_t bare_get_words(const WordStore& store, const std::string& sql) {
    auto lock = store.state()->lock();
    if (!lock) throw std::runtime_error(lock.error());
    sqlite3* handle = (*lock)->get();
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr), handle, "prepare");
    sqlite3_bind_int64(statement, 1, topic_id);
    sqlite3_bind_text(statement, 2, "", 0, SQLITE_STATIC);
    std::int64_t rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::int64_t id = sqlite3_column_int64(statement, 0);
        const unsigned char* word = sqlite3_column_text(statement, 1);
        const unsigned char* meaning = sqlite3_column_text(statement, 2);
        const unsigned char* topic = sqlite3_column_text(statement, 3);
        std::int64_t times_shown = sqlite3_column_int64(statement, 4);
        const unsigned char* last_shown = sqlite3_column_type(statement, 5) == SQLITE_NULL
                                              ? nullptr
                                              : sqlite3_column_text(statement, 5);
        const unsigned char* created_at = sqlite3_column_text(statement, 6);
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(word);
        benchmark::DoNotOptimize(meaning);
        benchmark::DoNotOptimize(topic);
        benchmark::DoNotOptimize(times_shown);
        benchmark::DoNotOptimize(last_shown);
        benchmark::DoNotOptimize(created_at);
        ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
}

void get_words_bare_loop(benchmark::State& bench, const WordStore& store) {
    const std::string sql = db::word_query_text(query_params);
    std::int64_t rows = 0;
    for (auto _ : bench) rows = bare_get_words(store, sql);
    if (rows != word_count) bench.SkipWithError("the bare loop did not read every word");
}

// Where the command's time goes: the answer written straight from the rows (what the command
// runs), and for comparison the record path: the store's records, then those records as JSON.
void get_words_json_from_rows(benchmark::State& bench, const WordStore& store) {
    for (auto _ : bench) {
        auto lock = store.state()->lock();
        if (!lock) {
            bench.SkipWithError(lock.error().c_str());
            break;
        }
        auto text = db::db_get_words_json(**lock, query_params);
        if (!text) {
            bench.SkipWithError(text.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(text->data());
    }
}

// The record path, which get_words no longer takes: the rows read into records under the lock.
std::expected<std::vector<db::Word>, std::string> word_records(const WordStore& store) {
    auto lock = store.state()->lock();
    if (!lock) return std::unexpected(lock.error());
    return db::db_get_words(**lock, query_params);
}

void get_words_store_only(benchmark::State& bench, const WordStore& store) {
    for (auto _ : bench) {
        auto words = word_records(store);
        if (!words) {
            bench.SkipWithError(words.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(words->data());
    }
}

void get_words_answer_json_only(benchmark::State& bench, const WordStore& store) {
    const auto words = word_records(store);
    if (!words) {
        bench.SkipWithError(words.error().c_str());
        return;
    }
    for (auto _ : bench) {
        auto text = dispatch::words_json(*words);
        benchmark::DoNotOptimize(text.data());
    }
}

// Medians of several repetitions, so that one disturbed run does not decide the ratio.
constexpr int repetitions = 5;

void register_benchmarks(const WordStore& store) {
    using Body = void (*)(benchmark::State&, const WordStore&);
    const std::pair<const char*, Body> benchmarks[] = {
        {"get_words_through_dispatch", get_words_through_dispatch},
        {"get_words_bare_loop", get_words_bare_loop},
        {"get_words_json_from_rows", get_words_json_from_rows},
        {"get_words_store_only", get_words_store_only},
        {"get_words_answer_json_only", get_words_answer_json_only},
    };
    for (const auto& [name, body] : benchmarks) {
        benchmark::RegisterBenchmark(
            name, [body, &store](benchmark::State& bench) { body(bench, store); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true);
    }
}

struct Median {
    double real = 0;
    double cpu = 0;
};

// Prints as usual and keeps each benchmark's median times per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.error_occurred) {
                medians_[run.run_name.function_name] = {run.GetAdjustedRealTime(),
                                                        run.GetAdjustedCPUTime()};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, Median>& medians() const { return medians_; }

  private:
    std::map<std::string, Median> medians_;
};

// A running program has listed words before: the file is in the system's cache and the
// allocator has adapted to blocks of this size. One call of each path gets there first.
void warm_up(const WordStore& store) {
    if (auto outcome = dispatch_get_words(store_app(store)); !outcome) {
        throw std::runtime_error(outcome.error());
    }
    bare_get_words(store, db::word_query_text(query_params));
}

}  // namespace

int main(int argc, char** argv) {
    // The repetitions of the benchmarks are interleaved, so that a busy spell of the machine
    // falls on all of them alike instead of on whichever ran then.
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave.data());
    argc = static_cast<int>(arguments.size());
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::unique_ptr<WordStore> store;
    try {
        store = std::make_unique<WordStore>();
        warm_up(*store);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "cannot prepare the word store: %s\n", failure.what());
        return 1;
    }
    register_benchmarks(*store);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& medians = reporter.medians();
    const auto dispatch = medians.find("get_words_through_dispatch");
    const auto bare = medians.find("get_words_bare_loop");
    if (dispatch != medians.end() && bare != medians.end() && bare->second.real > 0 &&
        bare->second.cpu > 0) {
        // The machine may be shared: the processor time is not stretched by other work waiting
        // for the same cores, the wall-clock time is.
        std::printf("dispatch median: %.1f ms wall-clock, %.1f ms processor\n",
                    dispatch->second.real, dispatch->second.cpu);
        std::printf("dispatch/bare ratio: %.2f wall-clock, %.2f processor (goal <= 1.50)\n",
                    dispatch->second.real / bare->second.real,
                    dispatch->second.cpu / bare->second.cpu);
    }
    benchmark::Shutdown();
    return 0;
}
