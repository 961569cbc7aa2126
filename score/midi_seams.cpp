/*
 * Holds the one installed builder pointer in an atomic; installing another swaps it and returns
 * the previous one.
 */
#include "score/midi_seams.h"

#include <atomic>

namespace ly {
namespace {
std::atomic<IScoreMidiBuilder*> g_builder{nullptr};
}

IScoreMidiBuilder* GetScoreMidiBuilder() { return g_builder.load(); }
IScoreMidiBuilder* SetScoreMidiBuilder(IScoreMidiBuilder* builder) { return g_builder.exchange(builder); }

}  // namespace ly
