#pragma once
// The set-up of the targets that work on a score linked to its MIDI data: no dialogs, a
// profile in memory, the symbol classes, the score-MIDI link and renderer, and a user-interface
// thread that is not this one's (the targets run outside any message loop).
#include <memory>
#include <thread>

#include "midi/model/score_link.h"
#include "midi/performance/score_renderer.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "symbols/register.h"

namespace lyfuzz {

inline void SetUpLinkedScores() {
    ly::SetInteractiveUi(false);
    ly::SetProfileStore(std::make_shared<ly::MemoryProfileStore>());
    ly::RegisterSymbolClasses();
    ly::InstallScoreMidiLink();
    ly::InstallScoreMidiRenderer();
}

// Marks another thread as the user-interface thread.
inline void LeaveUiThread() {
    std::thread([] { ly::SetUiThread(); }).join();
}

}  // namespace lyfuzz
