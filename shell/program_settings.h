#pragma once
// The program's settings: the Program Preferences (groups, pages, items and their controls)
// and the program settings without a dialog page, registered on the application's settings
// owner at start-up.
//
// Autosave (112, 116, 118) and the MIDI writing format (1442, 1443) live in the preference set:
// read and write them with the GetPreference / SetPreference functions.
#include <cstdint>

class IPropertiesOwner;

namespace ly {

// Starts a new preference set on OWNER and registers the Program Preferences in their order.
void RegisterProgramPreferences(IPropertiesOwner& owner);

// Starts a new second set on OWNER and registers the program settings in their order.
void RegisterProgramSettingItems(IPropertiesOwner& owner);

}  // namespace ly
