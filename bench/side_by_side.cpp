/*
 * Prints the usual console table and then a second one that regroups the same runs. RunSideBySide
 * prepares the flags and hands a reporter to Google Benchmark, which calls ReportRuns as results
 * come in and Finalize at the end. ReportRuns files each run it keeps under a row and a measure,
 * and Finalize only reads what was gathered.
 */
#include "side_by_side.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace pursuit::bench {
namespace {

struct Cell {
  double cpu = 0;  // in the run's time unit
  const char* unit = "";
  benchmark::UserCounters counters;
};

struct Row {
  std::vector<std::string> measures;  // in the order they ran
  std::map<std::string, Cell> cells;
};

class SideBySideReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred)
        continue;
      // With repetitions the library also reports aggregates such as mean and median, and the
      // median alone fills a cell. Single runs count only when there was no repetition; otherwise
      // they would overwrite one another in the same cell.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
        continue;
      if (run.run_type == Run::RT_Iteration && run.repetitions > 1)
        continue;
      const std::string name = run.run_name.function_name;
      const auto slash = name.rfind('/');
      if (slash == std::string::npos)
        continue;
      // The arguments go back to the case, not to the measure: function name "Join/fast" with
      // arguments "100" gives row "Join/100" and measure "fast".
      const std::string key =
          name.substr(0, slash) + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      const std::string measure = name.substr(slash + 1);
      if (!rows_.count(key))
        order_.push_back(key);
      Row& row = rows_[key];
      if (!row.cells.count(measure))
        row.measures.push_back(measure);
      row.cells[measure] = {run.GetAdjustedCPUTime(), benchmark::GetTimeUnitString(run.time_unit),
                            run.counters};
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nSide by side (median CPU time; xN: multiple of the row's first measure)\n");
    for (const std::string& key : order_) {
      const Row& row = rows_.at(key);
      const Cell& first = row.cells.at(row.measures.front());
      std::printf("%-34s", key.c_str());
      for (const std::string& m : row.measures) {
        const Cell& c = row.cells.at(m);
        std::printf("  %s %.3f %s", m.c_str(), c.cpu, c.unit);
        if (&c != &first && first.cpu > 0)
          std::printf(" (x%.2f)", c.cpu / first.cpu);
      }
      for (const std::string& m : row.measures) {
        for (const auto& [name, counter] : row.cells.at(m).counters)
          std::printf("  %s.%s=%.4g", m.c_str(), name.c_str(), counter.value);
      }
      std::printf("\n");
    }
  }

 private:
  // Keys in the order they first appeared, which the map, sorted by key, does not keep.
  std::vector<std::string> order_;
  std::map<std::string, Row> rows_;
};

}  // namespace

int RunSideBySide(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool repetitions = false;
  for (int i = 1; i < argc; ++i)
    repetitions = repetitions || std::string(argv[i]).starts_with("--benchmark_repetitions");
  // These strings own the text that args points into, so they must outlive the call to Initialize.
  std::string reps = "--benchmark_repetitions=5";
  std::string only = "--benchmark_report_aggregates_only=true";
  if (!repetitions) {
    args.push_back(reps.data());
    args.push_back(only.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  // Initialize has taken its own flags out of args and lowered count, so whatever is left is
  // unknown.
  if (benchmark::ReportUnrecognizedArguments(count, args.data()))
    return 1;
  SideBySideReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace pursuit::bench
