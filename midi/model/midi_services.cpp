/*
 * Looks up integer program settings afresh on each call.
 */
#include "midi/model/midi_services.h"

#include "operations/properties.h"

namespace ly {

std::int32_t GetProgramSettingInt(std::int32_t id, std::int32_t defaultValue) {
    const IPropertiesOwner* settings = GetProgramSettings();
    // GetSettingInt never receives the default, which covers only null settings.
    return settings ? settings->GetSettingInt(id) : defaultValue;
}

}  // namespace ly
