/*
 * Points stop_signal at the live watch, and keeps the watch's last answer for calls made after the
 * scope ends.
 */
#include "app/stop_signals.h"

namespace {

const interrupt_watch* active = nullptr;
int last_caught = 0;

}  // namespace

scoped_stop_signals::scoped_stop_signals() { active = &watch_; }

scoped_stop_signals::~scoped_stop_signals() {
  last_caught = watch_.caught();
  active = nullptr;
}

int stop_signal() { return active != nullptr ? active->caught() : last_caught; }
