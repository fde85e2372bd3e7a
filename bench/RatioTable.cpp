/*
 * Keeps the shortest time seen under each benchmark name, then sets pairs of those times against
 * each other. The library hands finished runs to ReportRuns, which fills the map; PrintRatioTable
 * looks up both names of a row there, so it must come after the benchmarks have run.
 */
#include "bench/RatioTable.h"

#include <cstdio>

bool TRatioReporter::ReportContext(const Context& Info) {
  std::printf("%d cpus at %.0f MHz; each figure the fastest of its repetitions\n",
              Info.cpu_info.num_cpus, Info.cpu_info.cycles_per_second / 1e6);
  return true;
}

void TRatioReporter::ReportRuns(const std::vector<Run>& Runs) {
  for (const Run& run : Runs) {
    // Zero iterations would divide by zero below, and aggregates such as a mean are not single
    // repetitions.
    if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration)
      continue;
    // The accumulated time is in seconds over the whole run: 0.002 s in 100 iterations gives 20
    // us.
    const double us =
        run.real_accumulated_time / static_cast<double>(run.iterations) * 1e6;
    const auto [it, fresh] = micros_.emplace(run.benchmark_name(), us);
    if (!fresh && us < it->second) it->second = us;
  }
}

double TRatioReporter::Micros(const std::string& Name) const {
  const auto it = micros_.find(Name);
  return it == micros_.end() ? -1 : it->second;
}

bool PrintRatioTable(const TRatioReporter& Times, const std::vector<TRatioRow>& Rows) {
  bool allMet = true;
  std::printf("\n%-30s %10s %10s  %-22s %7s  %s\n", "pass", "us", "vs us", "yardstick", "ratio",
              "goal");
  for (const TRatioRow& row : Rows) {
    const double t = Times.Micros(row.Measured), y = Times.Micros(row.Against);
    // Catches the -1 of a missing run and a zero divisor; such a row leaves allMet unchanged.
    if (t < 0 || y <= 0) {
      std::printf("%-30s %10s\n", row.Label.c_str(), "(not run)");
      continue;
    }
    const double ratio = t / y;
    char goal[32] = "";
    if (row.Goal > 0) {
      const bool met = ratio <= row.Goal;
      allMet = allMet && met;
      std::snprintf(goal, sizeof goal, "<= %.2f %s", row.Goal, met ? "met" : "MISSED");
    }
    std::printf("%-30s %10.1f %10.1f  %-22s %7.2f  %s\n", row.Label.c_str(), t, y,
                row.Yardstick.c_str(), ratio, goal);
  }
  return allMet;
}
