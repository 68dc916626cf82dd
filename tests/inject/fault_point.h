// The one count behind every wrapped library call of the failure-injection
// build (o2t_inject_run). Which call fails, and where the calls are logged,
// come from the environment of that test build only:
//   O2T_INJECT_FAIL_AT=N  the Nth wrapped call (from 1) fails; unset or 0: none
//   O2T_INJECT_LOG=PATH   one line per call: "N name[ detail][ failed]"
// How each call fails is its wrapper's business (*_faults.cc).
#pragma once

// Counts one call of `function` and logs it; true when this call must fail.
// `detail` (an option or info number) only goes into the log.
bool fail_this_call(const char* function, long detail = -1);
