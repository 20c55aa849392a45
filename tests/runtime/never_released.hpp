// Some runtime objects are never released by design (atomic cells, format
// texts, streams, text-keyed maps, boxed strings). Tests that make them hold a
// NeverReleased so a leak-checking build does not report them.
#pragma once

#include "support/sanitizers.hpp"

namespace kivo::test {

using NeverReleased = support::LeakCheckPaused;

}  // namespace kivo::test
