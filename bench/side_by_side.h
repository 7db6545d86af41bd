// Runs the registered benchmarks with medians of several repetitions and prints, after
// Google Benchmark's own table, each case's measures side by side: every benchmark named
// "<case>/<measure>" becomes one cell of row <case>, with each measure's CPU time as a
// multiple of the first measure's and the case's counters.
#pragma once

namespace pursuit::bench {

// Adds --benchmark_repetitions=5 and medians only unless the command line sets them.
int RunSideBySide(int argc, char** argv);

}  // namespace pursuit::bench
