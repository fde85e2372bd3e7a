// Collects the fastest repetition of each benchmark, then prints a short
// table of ratios. The fastest is taken because the machine may be shared:
// other work only ever adds time.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TRatioReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& Info) override;
  void ReportRuns(const std::vector<Run>& Runs) override;
  // Microseconds per iteration, or a negative value if the run is missing.
  double Micros(const std::string& Name) const;

 private:
  std::map<std::string, double> micros_;
};

struct TRatioRow {
  std::string Label;
  std::string Measured;   // benchmark name
  std::string Against;    // benchmark name of the yardstick
  std::string Yardstick;  // what the yardstick is, for the reader
  double Goal = 0;        // at most this ratio; 0: no goal
};

// Prints one line a row: time, yardstick time, ratio, goal and verdict.
// Returns whether every goal was met.
bool PrintRatioTable(const TRatioReporter& Times, const std::vector<TRatioRow>& Rows);
