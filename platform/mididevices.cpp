/*
 * Answers MIDI device queries from the installed source. Nothing is cached: each query fetches the
 * list anew, so an id is judged against the list of that moment. Capability queries build a whole
 * record, then copy out as much as the caller asked for.
 */
#include "platform/mididevices.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<ly::MidiDeviceInfo> List(bool outputs) {
    std::shared_ptr<ly::IMidiDeviceSource> source = ly::GetService<ly::MidiDeviceSourceService>();
    if (!source) return {};
    return outputs ? source->Outputs() : source->Inputs();
}

void CopyName(const std::string& name, CHAR (&out)[MAXPNAMELEN]) {
    std::memset(out, 0, sizeof out);
    // Stops one byte short so that the zero fill leaves a terminator: a 40-byte name keeps its
    // first 31 bytes.
    std::memcpy(out, name.data(), std::min<size_t>(name.size(), MAXPNAMELEN - 1));
}

// Copies the first SIZE bytes of FULL into CAPS.
template <class Caps>
UINT Fill(const Caps& full, Caps* caps, UINT size) {
    if (!caps) return MMSYSERR_INVALPARAM;
    // A short SIZE cuts the record; bytes of CAPS beyond sizeof full stay untouched.
    std::memcpy(caps, &full, std::min<size_t>(size, sizeof full));
    return MMSYSERR_NOERROR;
}

}  // namespace

UINT midiOutGetNumDevs() { return static_cast<UINT>(List(true).size()); }

UINT midiInGetNumDevs() { return static_cast<UINT>(List(false).size()); }

UINT midiOutGetDevCapsA(UINT_PTR device, MIDIOUTCAPSA* caps, UINT size) {
    const std::vector<ly::MidiDeviceInfo> devices = List(true);
    // The id is unsigned, so MIDI_MAPPER fails here too, before CAPS is looked at.
    if (device >= devices.size()) return MMSYSERR_BADDEVICEID;
    const ly::MidiDeviceInfo& d = devices[device];
    MIDIOUTCAPSA full{};
    CopyName(d.name, full.szPname);
    full.wTechnology = d.technology;
    full.wVoices = d.voices;
    full.wNotes = d.notes;
    full.wChannelMask = d.channelMask;
    full.dwSupport = d.support;
    return Fill(full, caps, size);
}

UINT midiInGetDevCapsA(UINT_PTR device, MIDIINCAPSA* caps, UINT size) {
    const std::vector<ly::MidiDeviceInfo> devices = List(false);
    if (device >= devices.size()) return MMSYSERR_BADDEVICEID;
    MIDIINCAPSA full{};
    CopyName(devices[device].name, full.szPname);
    full.dwSupport = devices[device].support;
    return Fill(full, caps, size);
}
