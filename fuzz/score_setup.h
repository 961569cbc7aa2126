#pragma once
// The set-up of the targets that work on scores: no dialogs, a profile in memory, the symbol
// classes; and a user-interface thread that is not this one's (the targets run outside any
// message loop, so a load does not wait for a message pump).
#include <memory>
#include <thread>

#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "symbols/register.h"

namespace lyfuzz {

inline void SetUpScores() {
    ly::SetInteractiveUi(false);
    ly::SetProfileStore(std::make_shared<ly::MemoryProfileStore>());
    ly::RegisterSymbolClasses();
}

// Marks another thread as the user-interface thread.
inline void LeaveUiThread() {
    std::thread([] { ly::SetUiThread(); }).join();
}

}  // namespace lyfuzz
