#pragma once

#include <valgrind/callgrind.h>

// The part of a benchmark that bench/instruction-guard.sh counts. The guard runs callgrind with
// instrumentation off (--instr-atstart=no), so the set-up before a section (a million features
// built, their grids and the warm-up draw) runs at valgrind's plain speed instead of under the
// counter: a tenth of the time. Outside valgrind the requests are a few instructions that do
// nothing. The count itself is still limited to the function the guard names (--toggle-collect).
class CountedSection {
public:
  CountedSection() { CALLGRIND_START_INSTRUMENTATION; }
  ~CountedSection() { CALLGRIND_STOP_INSTRUMENTATION; }
  CountedSection(const CountedSection&) = delete;
  CountedSection& operator=(const CountedSection&) = delete;
};
