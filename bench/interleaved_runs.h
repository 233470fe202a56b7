// Google Benchmark's start with the defaults the peer benchmarks share: unless the
// command line names a repetition count, each benchmark runs `repetitions` times in
// random order with only the aggregates reported, so that the engine and its peer
// meet the same conditions on a shared machine and the tables can take medians.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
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

// The console report, keeping each benchmark's items per second: the median of the
// repetitions when there are several, else the one run. 0 for a benchmark that did
// not run or failed.
class MedianRates : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto found = run.counters.find("items_per_second");
            if (found == run.counters.end() || run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                rates_[name] = found->second.value;
            else if (run.run_type == Run::RT_Iteration && rates_.count(name) == 0)
                rates_[name] = found->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double rate(const std::string& name) const {
        auto found = rates_.find(name);
        return found != rates_.end() ? found->second : 0.0;
    }

  private:
    std::map<std::string, double> rates_;
};
