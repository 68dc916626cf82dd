// Between the Windows seams only: the terminal's read asks whether the
// console's Ctrl-C handler (interrupt_win32.cc) has run.
#pragma once

// 0, SIGINT or SIGTERM.
int interrupt_caught_win32();
