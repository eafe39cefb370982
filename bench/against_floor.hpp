// Timing a benchmark's job beside its floor, the least work any way of
// doing the same job has to do. Shared by the benchmark programs here.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

// Runs the benchmark's loop over job and, between its calls, floor, so that
// the two meet the machine in the same state (the load of a shared machine
// comes and goes within a run): after each call of job the floor runs in
// batches until its own time has caught up with the job's. The same clock
// times each call and each batch; the benchmark's time is the job's alone,
// for a benchmark with UseManualTime(). Reports the counters
//   floor_us  the floor's time per call, in microseconds
//   x_floor   the job's time per call divided by its floor's
inline void run_against_floor(benchmark::State& state, const std::function<void()>& job,
                              const std::function<void()>& floor) {
    using clock = std::chrono::steady_clock;
    job();  // warm caches and page tables
    floor();
    // Calls of the floor per batch: enough for about a microsecond, so that
    // reading the clock costs little beside it.
    long long per_microsecond = 0;
    const auto probe = clock::now();
    while (clock::now() - probe < std::chrono::milliseconds(1)) {
        floor();
        ++per_microsecond;
    }
    const long long batch = std::max(1LL, per_microsecond / 1000);
    auto job_time = clock::duration::zero(), floor_time = clock::duration::zero();
    long long floor_calls = 0;
    for (auto _ : state) {
        const auto start = clock::now();
        job();
        benchmark::ClobberMemory();
        const auto end = clock::now();
        job_time += end - start;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        while (floor_time < job_time) {
            const auto floor_start = clock::now();
            for (long long i = 0; i < batch; ++i) floor();
            benchmark::ClobberMemory();
            floor_time += clock::now() - floor_start;
            floor_calls += batch;
        }
    }
    const double us =
        std::chrono::duration<double, std::micro>(job_time).count() / static_cast<double>(state.iterations());
    const double floor_per_call =
        std::chrono::duration<double, std::micro>(floor_time).count() / static_cast<double>(std::max(floor_calls, 1LL));
    state.counters["floor_us"] = floor_per_call;
    state.counters["x_floor"] = us / floor_per_call;
}

// The time of one call of job, in microseconds, averaged over calls in
// doubling batches for at least 50 ms: for a figure the benchmark's own
// loop cannot give, taken once before or after it.
inline double average_us(const std::function<void()>& job) {
    using clock = std::chrono::steady_clock;
    job();
    long long calls = 0;
    const auto start = clock::now();
    auto elapsed = clock::duration::zero();
    for (int batch = 1; elapsed < std::chrono::milliseconds(50); batch = std::min(batch * 2, 1024)) {
        for (int i = 0; i < batch; ++i) job();
        calls += batch;
        elapsed = clock::now() - start;
    }
    return std::chrono::duration<double, std::micro>(elapsed).count() / static_cast<double>(calls);
}
