// The Windows build draws no progress line yet: the console would need its
// virtual-terminal mode for the erasing, and its own width. Every call
// does nothing, as on POSIX without a terminal.
#include "app/progress_line.h"

progress_line::progress_line(std::size_t) {}
progress_line::~progress_line() = default;
void progress_line::record_done() {}
void progress_line::waiting(double) {}
void progress_line::finish() {}
