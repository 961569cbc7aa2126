#pragma once
// MIDI device enumeration: how many output and input devices the MIDI system has and what each
// is called and can do. Device ids run from 0; an output id is also the timer library's device
// number (its port is id + 1), so the devices listed here are the ones the library plays on.
//
// The list comes from a source: the timer library installs its own when it is loaded and takes
// it away when it is freed; tests install a fixed list. Without a source there are no devices.
#include <memory>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/wintypes.h"

// Length of a device name with its terminating zero.
constexpr UINT MAXPNAMELEN = 32;

// The mapper: the system's choice of output device.
constexpr UINT MIDI_MAPPER = static_cast<UINT>(-1);

// Technologies.
constexpr WORD MOD_MIDIPORT = 1;
constexpr WORD MOD_SYNTH = 2;
constexpr WORD MOD_SQSYNTH = 3;
constexpr WORD MOD_FMSYNTH = 4;
constexpr WORD MOD_MAPPER = 5;
constexpr WORD MOD_WAVETABLE = 6;
constexpr WORD MOD_SWSYNTH = 7;

// Support bits.
constexpr DWORD MIDICAPS_VOLUME = 1;
constexpr DWORD MIDICAPS_LRVOLUME = 2;
constexpr DWORD MIDICAPS_CACHE = 4;
constexpr DWORD MIDICAPS_STREAM = 8;

// Results.
constexpr UINT MMSYSERR_NOERROR = 0;
constexpr UINT MMSYSERR_BADDEVICEID = 2;
constexpr UINT MMSYSERR_INVALPARAM = 11;

struct MIDIOUTCAPSA {
    WORD wMid;
    WORD wPid;
    DWORD vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    WORD wTechnology;
    WORD wVoices;
    WORD wNotes;
    WORD wChannelMask;
    DWORD dwSupport;
};

struct MIDIINCAPSA {
    WORD wMid;
    WORD wPid;
    DWORD vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    DWORD dwSupport;
};

UINT midiOutGetNumDevs();
// Fills CAPS (SIZE bytes of it at most) for output DEVICE; MMSYSERR_BADDEVICEID for an id
// outside the list (the mapper included).
UINT midiOutGetDevCapsA(UINT_PTR device, MIDIOUTCAPSA* caps, UINT size);
UINT midiInGetNumDevs();
UINT midiInGetDevCapsA(UINT_PTR device, MIDIINCAPSA* caps, UINT size);

namespace ly {

// One device as a source lists it. A name longer than MAXPNAMELEN - 1 bytes is cut there.
struct MidiDeviceInfo {
    std::string name;
    WORD technology = MOD_MIDIPORT;
    WORD voices = 0;
    WORD notes = 0;
    WORD channelMask = 0xFFFF;
    DWORD support = 0;
};

// Where the devices come from. Called on the user-interface thread.
class IMidiDeviceSource {
public:
    virtual ~IMidiDeviceSource() = default;
    virtual std::vector<MidiDeviceInfo> Outputs() = 0;
    virtual std::vector<MidiDeviceInfo> Inputs() = 0;
};

struct MidiDeviceSourceService {
    using Value = std::shared_ptr<IMidiDeviceSource>;
};

// A fixed list (tests, and a program without a MIDI system).
class FixedMidiDevices : public IMidiDeviceSource {
public:
    FixedMidiDevices(std::vector<MidiDeviceInfo> outputs, std::vector<MidiDeviceInfo> inputs)
        : outputs_(std::move(outputs)), inputs_(std::move(inputs)) {}
    std::vector<MidiDeviceInfo> Outputs() override { return outputs_; }
    std::vector<MidiDeviceInfo> Inputs() override { return inputs_; }

private:
    std::vector<MidiDeviceInfo> outputs_;
    std::vector<MidiDeviceInfo> inputs_;
};

}  // namespace ly
