// The reminder loop: read the settings, wait, pick a word, mark it shown, show it; each database
// step under its own short lock taking, never holding the lock while waiting or showing.
#include "scheduler/scheduler.hpp"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "db/store.hpp"

namespace velmor::scheduler {
namespace {

using Clock = std::chrono::steady_clock;

// Used when the settings row cannot be read: the reminders go on at the default interval.
constexpr db::Settings unreadable_settings{.id = 1, .interval_minutes = 60, .is_active = true};

// Closes the receiving end however the reminder thread leaves its loop.
class ReceiverCloser {
  public:
    explicit ReceiverCloser(WakeChannel& channel) : channel_(channel) {}
    ~ReceiverCloser() { channel_.close_receiver(); }
    ReceiverCloser(const ReceiverCloser&) = delete;
    ReceiverCloser& operator=(const ReceiverCloser&) = delete;

  private:
    WakeChannel& channel_;
};

std::string notification_body(const db::Word& word) {
    return word.meaning + "\n[" + word.topic + "]";
}

// Reminder thread. Returns when the channel closes or the lock is found poisoned.
void remind(WakeChannel& channel, db::DbState& db, platform::Notifier& notifier,
            SchedulerTiming timing) {
    for (;;) {
        db::Settings settings = unreadable_settings;
        {
            auto lock = db.lock();
            if (!lock) return;
            if (auto read = db::db_get_settings(**lock)) settings = *read;
        }

        // Reminders off: no deadline, so only a wake-up or the closing ends the wait.
        std::optional<Clock::time_point> deadline;
        if (settings.is_active) {
            deadline = wait_deadline(settings.interval_minutes, timing, Clock::now());
        }
        switch (channel.receive(deadline)) {
            case WakeChannel::Received::message:
                continue;
            case WakeChannel::Received::closed:
                return;
            case WakeChannel::Received::timeout:
                break;
        }

        db::Word word;
        {
            auto lock = db.lock();
            if (!lock) return;
            auto picked = db::db_pick_random_word(**lock);
            // A failed pick (its text dropped) or no word of an active topic: a full new wait.
            if (!picked) continue;
            std::optional<db::Word>& found = *picked;
            if (!found) continue;
            word = std::move(*found);
        }
        {
            auto lock = db.lock();
            if (!lock) return;
            // The word counts as shown before it is shown; a failed mark does not stop the show.
            static_cast<void>(db::db_mark_word_shown(**lock, word.id));
        }
        // Showing is best effort: the word is already marked and the next wait starts regardless.
        static_cast<void>(notifier.show(word.word, notification_body(word)));
    }
}

}  // namespace

std::optional<Clock::time_point> wait_deadline(std::int64_t interval_minutes,
                                               SchedulerTiming timing, Clock::time_point now) {
    using Rep = Clock::duration::rep;
    const std::int64_t minutes = std::max<std::int64_t>(interval_minutes, 1);
    Rep wait = 0;
    Rep end = 0;
    if (__builtin_mul_overflow(static_cast<Rep>(minutes), timing.minute.count(), &wait) ||
        __builtin_add_overflow(now.time_since_epoch().count(), wait, &end)) {
        return std::nullopt;
    }
    return Clock::time_point(Clock::duration(end));
}

void run_scheduler(const std::shared_ptr<WakeChannel>& channel,
                   const std::shared_ptr<db::DbState>& db,
                   const std::shared_ptr<platform::Notifier>& notifier,
                   SchedulerTiming timing) noexcept {
    ReceiverCloser closer(*channel);
    try {
        remind(*channel, *db, *notifier, timing);
    } catch (...) {
        // Only running out of memory can get here. Reminders end for the rest of the run, as with
        // a poisoned lock (a lock held while it happened is poisoned by its guard); the rest of
        // the program goes on.
    }
}

std::expected<SchedulerHandle, std::string> start_scheduler(
    std::shared_ptr<db::DbState> db, std::shared_ptr<platform::Notifier> notifier,
    SchedulerTiming timing) {
    auto channel = std::make_shared<WakeChannel>();
    SchedulerHandle handle(channel);
    try {
        std::thread(run_scheduler, std::move(channel), std::move(db), std::move(notifier), timing)
            .detach();
    } catch (const std::system_error& error) {
        return std::unexpected("failed to spawn thread: " + error.code().message());
    }
    return handle;
}

}  // namespace velmor::scheduler
