#pragma once
// "File Settings": the first bar's tempo, time and key signature of a MIDI part, the ticks per
// quarter note and the instrument identification system.
#include <string>

#include "midi/views/midi_signature_dialog.h"

class CMidiPart;
class CMidiTrack;
struct MidiFileSettings;

class CMidiFileDialog : public CMidiSignatureDialog {
public:
    static constexpr UINT kTemplate = 20595;
    static constexpr int kTimeBase = 20948;
    static constexpr int kInstrumentSystem = 20981;
    static constexpr std::int32_t kMaxTimeBase = 32767;

    // The values of PART (the key of TRACK's measure when given).
    CMidiFileDialog(CMidiPart& part, CMidiTrack* track, CWnd* parent);

    std::string m_strTimeBase;
    int m_nInstrumentSystem = 0;

    // The time base typed (1 to 32767) after OK.
    std::int32_t GetTimeBase() const;
    // Everything given back, for the caller to apply.
    void GetValues(MidiFileSettings& values) const;

protected:
    BOOL OnInitDialog() override;
    bool ReadBack() override;
};
