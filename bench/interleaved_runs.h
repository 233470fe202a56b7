// Google Benchmark's start with the defaults the peer benchmarks share: unless the
// command line names a repetition count, each benchmark runs `repetitions` times in
// random order with only the aggregates reported, so that the engine and its peer
// meet the same conditions on a shared machine and the tables can take medians.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Returns the arguments Google Benchmark left unread.
inline std::vector<char*> initialise_interleaved_runs(int argc, char** argv, int repetitions) {
    static std::string repetition_flag;
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    repetition_flag = "--benchmark_repetitions=" + std::to_string(repetitions);
    std::vector<char*> arguments(argv, argv + argc);
    bool chosen = false;
    for (int i = 1; i < argc; ++i)
        chosen = chosen || std::strstr(argv[i], "repetitions") != nullptr;
    if (!chosen)
        arguments.insert(arguments.begin() + 1, {repetition_flag.data(), interleaving, aggregates});
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    arguments.resize(static_cast<size_t>(count));
    return arguments;
}

// The console report, keeping each benchmark's counters (items per second and any
// of its own): the median of the repetitions when there are several, else the one
// run. 0 for a benchmark that did not run or failed.
class MedianRates : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration;
            for (const auto& [counter, value] : run.counters) {
                const auto key = std::make_pair(run.run_name.function_name, counter);
                if (median || (single && values_.count(key) == 0)) values_[key] = value.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double rate(const std::string& name) const { return value(name, "items_per_second"); }

    double value(const std::string& name, const std::string& counter) const {
        auto found = values_.find(std::make_pair(name, counter));
        return found != values_.end() ? found->second : 0.0;
    }

  private:
    std::map<std::pair<std::string, std::string>, double> values_;
};
