// A status line on the terminal while a run sends: records done of the
// total, the time so far, the time left, and how long the current reply
// has been awaited. It is written to /dev/tty, never to standard output,
// and erased before every line the tool prints (and drawn again after),
// so the transcript and anything redirected hold exactly the tool's lines.
// With no terminal nothing is drawn. One at a time.
#pragma once

#include <chrono>
#include <cstddef>

class progress_line {
 public:
  // Opens the terminal; without one, every call below does nothing.
  explicit progress_line(std::size_t total_records);
  ~progress_line();  // erases the line, closes the terminal
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;

  // One more record request has ended, whatever its outcome.
  void record_done();

  // The current request has been under way for `seconds`; redraws when due.
  void waiting(double seconds);

  // Erases the line for good: the run's ending is about to be printed.
  void finish();
};
