// The entry-point boundary's test for a Python exception left pending.
#pragma once

namespace vq {
// Clears the pending Python exception, if the interpreter runs and has one;
// true when there was one.
bool clear_pending_exception();
}  // namespace vq
