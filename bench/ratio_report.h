// The benchmarks' report: Google Benchmark's table, then the ratios between
// runs of the same program run, each with its goal.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace saver::bench {

class RatioReport : public benchmark::ConsoleReporter {
 public:
  // Prints the ratio lines once every run is in.
  using Lines = std::function<void(const RatioReport&)>;
  explicit RatioReport(Lines lines) : lines_(std::move(lines)) {}

  // Runs are found by their function name ("BM_Name") or their whole name.
  bool Has(const std::string& name) const { return runs_.count(name) != 0; }
  double Time(const std::string& name) const { return runs_.at(name).GetAdjustedRealTime(); }
  // 0 when the run has no such counter.
  double Counter(const std::string& name, const std::string& counter) const {
    const auto& counters = runs_.at(name).counters;
    const auto it = counters.find(counter);
    return it == counters.end() ? 0.0 : double(it->second);
  }
  // "<what>: <ratio> (goal <goal>)".
  void Ratio(const char* what, double numerator, double denominator, const char* goal) const {
    std::printf("%s: %.2f (goal %s)\n", what, numerator / denominator, goal);
  }
  // The same for two runs' times; nothing when either is missing.
  void TimeRatio(const char* what, const std::string& ours, const std::string& base,
                 const char* goal) const {
    if (Has(ours) && Has(base)) Ratio(what, Time(ours), Time(base), goal);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      runs_.insert_or_assign(r.run_name.function_name, r);
      runs_.insert_or_assign(r.benchmark_name(), r);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (lines_) lines_(*this);
  }

 private:
  Lines lines_;
  std::map<std::string, Run> runs_;
};

// Runs the benchmarks named on the command line with the report.
inline int RunWithRatios(int argc, char** argv, RatioReport::Lines lines) {
  benchmark::Initialize(&argc, argv);
  RatioReport report(std::move(lines));
  benchmark::RunSpecifiedBenchmarks(&report);
  benchmark::Shutdown();
  return 0;
}

}  // namespace saver::bench
