#include "midi/model/midi_services.h"

#include "operations/properties.h"

namespace ly {

MidiServices& GetMidiServices() {
    static MidiServices services;
    return services;
}

ScopedMidiServices::ScopedMidiServices(const MidiServices& services) : saved_(GetMidiServices()) {
    GetMidiServices() = services;
}

ScopedMidiServices::~ScopedMidiServices() { GetMidiServices() = saved_; }

void EnableMidiSync() { GetMidiServices().midiSync = true; }

std::int32_t GetProgramSettingInt(std::int32_t id, std::int32_t defaultValue) {
    const IPropertiesOwner* settings = GetMidiServices().programSettings;
    return settings ? settings->GetSettingInt(id) : defaultValue;
}

}  // namespace ly
