// Runs one program as a child with its address space optionally capped
// (RLIMIT_AS, set in the child before exec) and reports, besides what it
// wrote and how it ended, the CPU time and peak resident memory that
// wait4 gives for it alone. The hostile-corpus test measures each run
// with it; checking what the output means is the test's.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct limited_result {
  int exit_status = -1;  // -1 when the child was killed by a signal
  int signal = 0;
  bool timed_out = false;
  std::string out;
  std::string err;
  double cpu_seconds = 0;  // user plus system time
  // Peak resident set. Linux counts in it what the forked child held
  // before exec, a copy of the calling process, so it is an upper bound.
  long max_resident_kib = 0;
};

// Runs `program` with `arguments` (argv[0] not included) and standard
// input from /dev/null. `address_space` 0 leaves the limit as it is. The
// child is killed after `limit` of wall time.
limited_result run_limited(const std::string& program, const std::vector<std::string>& arguments,
                           std::uint64_t address_space, std::chrono::seconds limit);
