// Popups: the texts shown once per run, the queue of popups raised by other
// threads, and the message boxes that show them.
#pragma once

#include <cstdint>
#include <string>

#include "mirvo/levels.h"

namespace mirvo::runtime {

// Remembers a popup text; false when it was shown before. The caller holds PRINT.
bool remember_popup_text(const std::string& text);
// Queues a popup raised off the main thread for the next frame.
void queue_popup(LogLevel level, const std::string& text);
// Shows the queued popups in order; the frame calls it on the main thread.
void show_pending_popups();
// Forgets the texts shown and the queued popups (a new run in the same process).
void reset_popups();

}  // namespace mirvo::runtime
