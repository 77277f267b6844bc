// Random starts, stops, pauses, continues and loops over simulated hours,
// checked against a reference model that keeps the timers' firing ticks in a
// sorted list: every expiry must happen at the tick the model predicts, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/timer/Horologium.h"

namespace {

// The reference: plain arithmetic on end points, no wheels.
class Model {
public:
    struct Item {
        bool scheduled = false;
        bool paused = false;
        bool saved = false;  // a Pause's remainder not yet used (a Stop keeps it)
        bool loop = false;
        std::int64_t periodMs = 0;
        // End after Round, in milliseconds; a negative duration puts it before lastTick.
        std::int64_t endPoint = 0;
        // For loops, the unrounded end of the lap after the scheduled one, so rounding one lap
        // never shifts the next.
        std::int64_t lastEnd = 0;
        std::int64_t remain = 0;
        // Must equal the key held in due while scheduled, because Unschedule erases by it.
        std::int64_t fireAt = 0;
    };

    explicit Model(std::size_t count) : items(count) {}

    // Integer division truncates toward zero, so negative times need the extra step down: -5 gives
    // -10, not 0.
    static std::int64_t FloorTick(std::int64_t e) {
        std::int64_t q = e / 10;
        if (e % 10 != 0 && e < 0) --q;
        return q * 10;
    }
    // Only a last digit of 8 or 9 moves up to the next ten: 13348 becomes 13350, while 13345 stays
    // and is later floored to 13340.
    static std::int64_t Round(std::int64_t e) {
        const std::int64_t r = e % 10;
        return r >= 8 ? e - r + 10 : e;
    }
    // Due at the tick of its rounded end, but never before the next tick.
    static std::int64_t FireTick(std::int64_t endPoint, std::int64_t lastTick) {
        // With lastTick at 1000, an end of 1005 floors to 1000, which has already passed, so it
        // fires at 1010.
        return std::max(FloorTick(endPoint), lastTick + 10);
    }

    void Start(std::size_t i, float seconds, bool loop) {
        items[i].loop = loop;
        items[i].periodMs = static_cast<std::int64_t>(seconds * 1000.0f);
        StartMs(i, items[i].periodMs);
    }
    // Shared by Start and Continue. It counts from the actual time, not the last tick. A loop
    // continued at 1000 with 100 ms left and a period of 250 ends at 1100, then at 1350.
    void StartMs(std::size_t i, std::int64_t ms) {
        Item& it = items[i];
        // Has to run before Schedule overwrites fireAt, or the old entry would stay in due and
        // fire as well.
        Unschedule(i);
        // The remainder is used up here, so a second Continue does nothing.
        it.saved = false;
        const std::int64_t e = actual + ms;
        if (it.loop) it.lastEnd = e + it.periodMs;
        Schedule(i, e, lastTick);
    }
    void Stop(std::size_t i) {
        Unschedule(i);
        items[i].paused = false;
    }
    // An unscheduled timer is left alone, so pausing twice keeps the first remainder. The
    // remainder is negative if the end already lies behind the last tick.
    void Pause(std::size_t i) {
        if (!items[i].scheduled) return;
        const std::int64_t remain = items[i].endPoint - lastTick;
        // Stop clears paused, so the flags are set after it.
        Stop(i);
        items[i].paused = true;
        items[i].saved = true;
        items[i].remain = remain;
    }
    // After Pause both flags are set; after Pause and then Stop only saved is, and the timer still
    // resumes. A timer with neither flag is left as it is.
    void Continue(std::size_t i) {
        if (items[i].paused || items[i].saved) StartMs(i, items[i].remain);
    }

    // Moves the time source to `to`; returns the expected (tick, timer) firings.
    std::vector<std::pair<std::int64_t, std::size_t>> Advance(std::int64_t to) {
        std::vector<std::pair<std::int64_t, std::size_t>> out;
        const std::int64_t target = FloorTick(to);
        // A loop puts its next lap back into due, so one long advance can fire the same timer many
        // times before the list runs past the target.
        while (!due.empty() && due.begin()->first <= target) {
            const auto [at, i] = *due.begin();
            due.erase(due.begin());
            Item& it = items[i];
            it.scheduled = false;
            out.emplace_back(at, i);
            if (it.loop) {
                // Laps chain on unrounded ends: a 255 ms loop started at 0 fires at 250, 510, 760
                // and 1020, with no error building up.
                const std::int64_t e = it.lastEnd;
                it.lastEnd = e + it.periodMs;
                // Passing the firing tick puts the next lap at least 10 ms later, so even a period
                // of zero moves forward and the loop ends.
                Schedule(i, e, at);
            }
        }
        lastTick = std::max(lastTick, target);
        // Keeps the milliseconds below a tick, which the next StartMs counts from.
        actual = to;
        return out;
    }

    float Remaining(std::size_t i) const {
        const Item& it = items[i];
        // A timer stopped after a pause still reports the saved remainder. An expired one falls
        // through to the second branch and can go negative as the ticks move on.
        const std::int64_t ms = it.paused || (it.saved && !it.scheduled) ? it.remain : it.endPoint - lastTick;
        return static_cast<float>(static_cast<double>(ms) * 0.001);
    }
    std::size_t ScheduledCount() const { return due.size(); }

    std::vector<Item> items;
    std::int64_t lastTick = 0;
    std::int64_t actual = 0;

private:
    // Takes the unrounded end and the tick it must come after. The caller must already have
    // removed any older entry of this timer.
    void Schedule(std::size_t i, std::int64_t e, std::int64_t tick) {
        Item& it = items[i];
        it.endPoint = Round(e);
        it.fireAt = FireTick(it.endPoint, tick);
        it.scheduled = true;
        it.paused = false;
        due.emplace(it.fireAt, i);
    }
    void Unschedule(std::size_t i) {
        Item& it = items[i];
        if (it.scheduled) due.erase({it.fireAt, i});
        it.scheduled = false;
    }

    // Pairs sort by tick, then by timer index, and there is one entry per scheduled item.
    std::set<std::pair<std::int64_t, std::size_t>> due;  // the sorted list of firing ticks
};

struct ModelCase {
    std::uint32_t seed;
    int operations;
    std::size_t timers;
    double jumpChance;  // chance that a time step is a jump of minutes
};

class TimerModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(TimerModel, EveryExpiryAtThePredictedTickOnce) {
    const ModelCase c = GetParam();
    std::mt19937 rng(c.seed);
    // All draws share one generator, so an added or removed draw changes every later operation of
    // a seed.
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto chance = [&](double p) { return uniform(0.0, 1.0) < p; };

    std::int64_t ms = 0;
    // The clock reads ms by reference, so time moves only where the loop below adds a step.
    auto clock = ::Timer::Horologium::Create([&ms] { return static_cast<double>(ms) / 1000.0; });
    Model model(c.timers);
    std::vector<std::pair<std::int64_t, std::size_t>> fired;
    std::vector<std::shared_ptr<::Timer::ITimer>> timers;
    for (std::size_t i = 0; i < c.timers; ++i) {
        timers.push_back(clock->CreateTimer());
        timers.back()->OnExpire().Add([&fired, &clock, i] { fired.emplace_back(clock->NowMs(), i); });
    }

    // Shares: 5% negative, 10% up to 20 ms, 35% up to 2 s, 25% up to 200 s, 15% up to 20000 s and
    // 10% up to 100000 s.
    auto randomDuration = [&]() -> float {
        const double r = uniform(0.0, 1.0);
        if (r < 0.05) return static_cast<float>(-uniform(0.0, 2.0));
        if (r < 0.15) return static_cast<float>(uniform(0.0, 0.02));
        if (r < 0.50) return static_cast<float>(uniform(0.02, 2.0));
        if (r < 0.75) return static_cast<float>(uniform(2.0, 200.0));
        if (r < 0.90) return static_cast<float>(uniform(200.0, 20000.0));
        return static_cast<float>(uniform(20000.0, 100000.0));
    };
    // Very short periods are kept rare because they are costly: a 10 ms loop fires 60000 times in
    // a jump of 600 s.
    auto randomPeriod = [&]() -> float {
        if (chance(0.005)) return static_cast<float>(uniform(0.0, 0.05));
        return static_cast<float>(uniform(0.1, 8.0));
    };

    std::size_t expiries = 0, starts = 0, stops = 0, pauses = 0, continues = 0, loops = 0;
    for (int op = 0; op < c.operations; ++op) {
        // The upper bound is inclusive, hence the minus one; a case needs at least one timer.
        const std::size_t i = std::uniform_int_distribution<std::size_t>(0, c.timers - 1)(rng);
        const double r = uniform(0.0, 1.0);
        if (r < 0.30) {
            const float d = randomDuration();
            timers[i]->Start(d, false);
            model.Start(i, d, false);
            ++starts;
        } else if (r < 0.38) {
            const float d = randomPeriod();
            timers[i]->Start(d, true);
            model.Start(i, d, true);
            ++loops;
        } else if (r < 0.48) {
            timers[i]->Stop();
            model.Stop(i);
            ++stops;
        } else if (r < 0.56) {
            timers[i]->Pause();
            model.Pause(i);
            ++pauses;
        } else if (r < 0.64) {
            timers[i]->Continue();
            model.Continue(i);
            ++continues;
        } else if (r < 0.70) {
            ASSERT_EQ(timers[i]->IsScheduled(), model.items[i].scheduled) << "op " << op;
            ASSERT_EQ(timers[i]->IsPaused(), model.items[i].paused) << "op " << op;
            ASSERT_FLOAT_EQ(timers[i]->Remaining(), model.Remaining(i)) << "op " << op;
        } else {
            std::int64_t step;
            // The fraction is cut off, so a step can be 0; the clock is then ticked with no time
            // passed and nothing may fire.
            if (chance(c.jumpChance))
                step = static_cast<std::int64_t>(uniform(60'000.0, 600'000.0));
            else if (chance(0.09))
                step = static_cast<std::int64_t>(uniform(0.0, 3000.0));
            else
                step = static_cast<std::int64_t>(uniform(0.0, 60.0));
            ms += step;
            fired.clear();
            clock->Tick();
            auto expected = model.Advance(ms);
            // Sorting leaves the order of handlers within one tick unchecked, but a timer that
            // fired twice still shows as an extra pair.
            std::sort(fired.begin(), fired.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(fired, expected) << "advancing to " << ms << " at op " << op;
            ASSERT_EQ(clock->NowMs(), model.lastTick);
            expiries += fired.size();
        }
    }
    EXPECT_EQ(clock->ScheduledCount(), model.ScheduledCount());
    // The run really covered what it claims.
    EXPECT_GT(ms, 3LL * 3600 * 1000);
    EXPECT_GT(expiries, 10000u);
    // The limits sit below the expected counts: 38% of 70000 operations gives about 26600 starts
    // and loops, 10% gives 7000 stops, and 8% gives 5600 each of pauses and continues.
    EXPECT_GT(starts + loops, 20000u);
    EXPECT_GT(stops, 5000u);
    EXPECT_GT(pauses, 4000u);
    EXPECT_GT(continues, 4000u);
    std::printf(
        "simulated %.2f h, %zu expiries, %zu starts, %zu loops, %zu stops, %zu pauses, %zu continues\n",
        static_cast<double>(ms) / 3.6e6, expiries, starts, loops, stops, pauses, continues);
}

INSTANTIATE_TEST_SUITE_P(Timers, TimerModel,
                         ::testing::Values(ModelCase{1, 70000, 1000, 0.002}, ModelCase{2, 70000, 1000, 0.002},
                                           ModelCase{3, 70000, 300, 0.004},
                                           // few timers, long jumps: idle stretches get jumped
                                           ModelCase{4, 70000, 40, 0.003}),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                             // Names must be unique within the suite, which the distinct seeds
                             // ensure, as in seed4_timers40.
                             return "seed" + std::to_string(info.param.seed) + "_timers" +
                                    std::to_string(info.param.timers);
                         });

}  // namespace
