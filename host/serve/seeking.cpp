// seeking.cpp - the session's seeks (session.h): checkpoints of the
// untouched flight, the flight computed ahead of the picture, and seeks
// that restore the nearest checkpoint and fly on from it on the side.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>

#include "session.h"

namespace serve {

namespace {

using Clock = std::chrono::steady_clock;

double clock_seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// The step a flight time falls on, as Timeline::advance_to counts.
long step_of(double t) { return static_cast<long>(std::ceil(t / flight::kStepSeconds - flight::kStepTolerance)); }

// Steps flown between two looks at the clock.
constexpr int kStepsPerLook = 8;

std::string seconds_words(double t) {
    char buf[32];
    int whole = static_cast<int>(std::floor(t + 1e-9));
    std::snprintf(buf, sizeof buf, "%d:%02d", whole / 60, whole % 60);
    return buf;
}

// A seek's reply where it could not land.
std::string cannot_show(double t, const std::string& why) {
    return "the flight cannot be shown at " + seconds_words(t) + ": " + why + " (the flight stays where it was)";
}

}  // namespace

void Session::save_state(Checkpoint& into) {
    loaded_.host->save(into.host);
    timeline_->save(into.flight);
}

void Session::restore_state(const Checkpoint& from) {
    loaded_.host->restore(from.host);
    timeline_->restore(from.flight);
}

// Puts a checkpoint back; false where that failed (it does not fit the
// host or the flight any more, memory ran short), the host and the flight
// then perhaps between two states. The picture's state, saved before, is
// put back, or where that fails too, the panel is loaded again and flown
// to the picture's time: the session keeps its flight. The checkpoints go
// (the next seek computes them anew), a seek under way ends, and the log
// and the seek's reply (restore_problem_) say why.
bool Session::restore_or_recover(const Checkpoint& from) {
    std::string why;
    try {
        restore_state(from);
        return true;
    } catch (const std::exception& e) {
        why = e.what();
    }
    seek_target_.reset();
    seek_flight_.reset();
    seek_from_ = -1;
    ahead_.reset();
    ahead_done_ = false;
    ahead_problem_.clear();
    ahead_reached_ = 0;
    checkpoints_.clear();
    checkpoints_valid_ = false;
    bool back = false;
    if (shown_state_ && &from != shown_state_.get()) {
        try {
            restore_state(*shown_state_);
            back = true;
        } catch (const std::exception&) {
        }
    }
    shown_state_.reset();
    if (!back) rebuild(clock_);
    restore_problem_ = "a checkpoint of the flight could not be restored: " + why;
    note(restore_problem_ + (back ? "; the flight stays where it was" : "; the panel was loaded again where it was"));
    return false;
}

// The panel was loaded: its flight's checkpoints start again from the
// state at 0, where the modules' memory can be told.
void Session::take_checkpoints() {
    checkpoints_.clear();
    ahead_.reset();
    ahead_done_ = false;
    ahead_problem_.clear();
    ahead_reached_ = 0;
    seek_flight_.reset();
    shown_state_.reset();
    seek_from_ = -1;
    std::string why;
    checkpoint_steps_ = std::clamp(std::lround(end() / kMinCheckpoints / flight::kStepSeconds), 1L,
                                   std::lround(kCheckpointSeconds / flight::kStepSeconds));
    checkpoints_valid_ = timeline_ != nullptr && timeline_->can_save() && loaded_.host->can_save(&why);
    if (!why.empty() && why != checkpoints_problem_) note("seeks fly the flight from its start: " + why);
    checkpoints_problem_ = why;
    if (!checkpoints_valid_) return;
    auto c = std::make_unique<Checkpoint>();
    save_state(*c);
    checkpoints_[step_of(timeline_->time())] = std::move(c);
}

double Session::computed() const {
    if (!checkpoints_valid_ || checkpoints_.empty()) return 0;
    if (ahead_done_ && ahead_problem_.empty()) return end();
    return static_cast<double>(ahead_reached_) * flight::kStepSeconds;
}

std::size_t Session::checkpoint_bytes() const {
    std::size_t n = 0;
    for (const auto& [step, c] : checkpoints_)
        n += c->host.bytes() + sizeof(Checkpoint) + c->flight.actions.size() * sizeof(flight::Moment);
    return n;
}

// The untouched flight computed on from where it was left, a checkpoint
// kept every kCheckpointSeconds, until the checkpoint of step `until`
// exists, the flight's end, or the deadline. The picture's state is put
// back afterwards. True while more remains to compute.
bool Session::compute_ahead(double deadline, long until) {
    if (!checkpoints_valid_ || ahead_done_) return false;
    if (checkpoints_.rbegin()->first >= until) return true;
    if (!shown_state_) shown_state_ = std::make_unique<Checkpoint>();
    save_state(*shown_state_);
    if (!restore_or_recover(ahead_ ? *ahead_ : *checkpoints_.rbegin()->second)) return false;
    long last = step_of(end());
    try {
        for (int n = 1;; ++n) {
            long steps = step_of(timeline_->time());
            if (steps >= last) {
                ahead_done_ = true;
                break;
            }
            double next = static_cast<double>(steps + 1) * flight::kStepSeconds;
            if (timeline_->ready_until() < next - flight::kStepSeconds * flight::kStepTolerance) {
                waiting_ = true;
                break;
            }
            ahead_reached_ = steps;
            timeline_->advance_to(next);
            ahead_reached_ = steps + 1;
            if ((steps + 1) % checkpoint_steps_ == 0) {
                auto c = std::make_unique<Checkpoint>();
                save_state(*c);
                checkpoints_[steps + 1] = std::move(c);
                if (steps + 1 >= until) break;
            }
            if (n % kStepsPerLook == 0 && clock_seconds() >= deadline) break;
        }
    } catch (const std::exception& e) {
        // The flight cannot go on (the flight model failed): what was
        // computed stands, and seeks past it say why.
        ahead_done_ = true;
        ahead_problem_ = e.what();
    }
    if (ahead_done_) {
        ahead_.reset();
    } else {
        if (!ahead_) ahead_ = std::make_unique<Checkpoint>();
        save_state(*ahead_);
    }
    if (!restore_or_recover(*shown_state_)) return false;
    return !ahead_done_;
}

void Session::request_seek(double t) {
    if (!timeline_) return;
    t = std::clamp(t, 0.0, end());
    held_.reset();
    // A pin or a window moved since the checkpoints were taken: the
    // untouched flight is another, computed anew from a fresh load.
    if (!checkpoints_valid_ && timeline_->can_save() && loaded_.host->can_save()) {
        load(false);
        replay_users();
    }
    seek_target_ = t;
}

// Carries the seek asked for on until the deadline; true once it landed
// or failed (`error` says why).
bool Session::fly_seek(double deadline, std::string& error) {
    double t = *seek_target_;
    long target = step_of(t);
    if (!checkpoints_valid_) {
        // No checkpoints here: the panel loaded again and flown from the start.
        seek_target_.reset();
        rebuild(t);
        note("seek to " + seconds_words(t));
        return true;
    }
    long shown = step_of(timeline_->time());
    auto it = std::prev(checkpoints_.upper_bound(target));
    // Untouched and just ahead (or within the step before): the picture
    // flies on itself.
    if (pristine_ && (timeline_->time() - t) / flight::kStepSeconds < 1 - flight::kStepTolerance &&
        target - shown <= checkpoint_steps_ && target - shown <= target - it->first &&
        timeline_->ready_until() >= static_cast<double>(target) * flight::kStepSeconds - 1e-9) {
        seek_target_.reset();
        timeline_->advance_to(t);
        clock_ = t;
        blend_ = timeline_->blend();
        pull_flight_log();
        ++revision_;
        ++layout_revision_;  // the flight's own clicks may open windows
        return true;
    }
    // The checkpoint before the target is not computed yet: the flight
    // ahead is, first.
    if (!ahead_done_ && it->first + checkpoint_steps_ <= target) {
        compute_ahead(deadline, target - target % checkpoint_steps_);
        if (seek_target_) return false;
        error = cannot_show(t, restore_problem_);  // a checkpoint could not be put back
        return true;
    }
    if (ahead_done_ && !ahead_problem_.empty() && target > ahead_reached_) {
        seek_target_.reset();
        seek_flight_.reset();
        error = cannot_show(t, ahead_problem_);
        note("seek to " + seconds_words(t) + " failed: " + ahead_problem_);
        return true;
    }
    if (!shown_state_) shown_state_ = std::make_unique<Checkpoint>();
    save_state(*shown_state_);
    bool resume = seek_flight_ && seek_from_ == it->first && seek_flight_->flight.steps <= target;
    if (!restore_or_recover(resume ? *seek_flight_ : *it->second)) {
        error = cannot_show(t, restore_problem_);
        return true;
    }
    seek_from_ = it->first;
    bool there = false;
    try {
        for (int n = 1;; ++n) {
            long steps = step_of(timeline_->time());
            double next = static_cast<double>(steps + 1) * flight::kStepSeconds;
            bool ready = timeline_->ready_until() >= next - flight::kStepSeconds * flight::kStepTolerance;
            if (steps >= target || (steps == target - 1 && ready)) {
                timeline_->advance_to(t);
                there = true;
                break;
            }
            if (!ready) {
                waiting_ = true;
                break;
            }
            timeline_->advance_to(next);
            if (n % kStepsPerLook == 0 && clock_seconds() >= deadline) break;
        }
    } catch (const std::exception& e) {
        std::string why = e.what();
        if (!restore_or_recover(*shown_state_)) {
            error = cannot_show(t, why + "; " + restore_problem_);
            return true;
        }
        seek_target_.reset();
        seek_flight_.reset();
        error = cannot_show(t, why);
        note("seek to " + seconds_words(t) + " failed: " + why);
        return true;
    }
    if (!there) {
        if (!seek_flight_) seek_flight_ = std::make_unique<Checkpoint>();
        save_state(*seek_flight_);
        if (restore_or_recover(*shown_state_)) return false;
        error = cannot_show(t, restore_problem_);
        return true;
    }
    seek_flight_.reset();
    land(t);
    return true;
}

// The host holds the untouched flight at t: it becomes the picture, with
// the users' doings replayed on it.
void Session::land(double t) {
    seek_target_.reset();
    held_.reset();
    clock_ = t;
    blend_ = timeline_->blend();
    flight_logged_ = 0;
    log_.clear();
    log_left_out_ = 0;
    ++generation_;  // the log starts again
    pull_flight_log();
    pristine_ = true;
    replay_users();
    ++revision_;
    ++layout_revision_;
    note("seek to " + seconds_words(t));
}

Session::Work Session::work(double seconds) {
    double deadline = clock_seconds() + seconds;
    Work w;
    waiting_ = false;
    if (seek_target_) {
        std::string error;
        bool ended = false;
        try {
            ended = fly_seek(deadline, error);
        } catch (const std::exception& e) {
            // Nothing was put back half (a checkpoint that could not be
            // taken, the picture's own flight failing): the seek ends and
            // says why, rather than waiting for ever.
            seek_target_.reset();
            seek_flight_.reset();
            error = e.what();
            note("seek failed: " + error);
            ended = true;
        }
        if (ended) {
            w.landed = error.empty();
            w.error = error;
        }
    } else if (checkpoints_valid_ && !ahead_done_) {
        compute_ahead(deadline, LONG_MAX);
    }
    w.more = seek_target_.has_value() || (checkpoints_valid_ && !ahead_done_);
    w.waiting = waiting_;
    return w;
}

}  // namespace serve
