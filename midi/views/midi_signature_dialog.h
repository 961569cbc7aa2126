#pragma once
// What the "File Settings" and "System Settings" dialogs share: the tempo (an edit of whole beats
// per minute with a scroll bar), the time signature (numerator 1 to 32 over 1 to 64) and the key
// signature (7 flats to 7 sharps, major or minor). A value the dialog was opened without (no
// signature to show) is given back as it came, so that the caller changes nothing for it.
#include <cstdint>
#include <string>

#include "midi/views/midi_edit_field.h"
#include "platform/dialog.h"

class CMidi;
class CMidiTempo;

// The tempo event in force at TICK (at or before it) in MIDI's first track, else its first tempo
// event, else none.
const CMidiTempo* FindMidiTempoAt(const CMidi& midi, std::int32_t tick);

struct MidiSystemSettings;

class CMidiSignatureDialog : public CDialog {
public:
    static constexpr int kTempoEdit = 20959;
    static constexpr int kNumerator = 20949;
    static constexpr int kDenominator = 20950;
    static constexpr int kKey = 20951;
    static constexpr int kMajor = 20952;
    static constexpr int kTempoBar = 21013;
    // The key of no signature (nothing to change).
    static constexpr std::int32_t kNoKey = -128;
    // Tempos below this need more microseconds per quarter than a tempo event holds.
    static constexpr std::int32_t kMinTempo = 4;
    static constexpr std::int32_t kDefaultTempo = 120;

    CMidiSignatureDialog(UINT templateId, CWnd* parent, const char* noKeyText);

    // On opening: the values shown (-1: none); after OK: the values given back.
    std::int32_t m_nNumerator = -1;
    std::int32_t m_nDenominator = -1;
    std::int32_t m_nKeySharps = kNoKey;
    int m_nMode = 0;
    std::int32_t m_nTempo = kDefaultTempo;

    std::int32_t GetNumerator() const { return m_nNumerator; }
    std::int32_t GetDenominator() const { return m_nDenominator; }
    std::int32_t GetKeySharps() const { return m_nKeySharps; }
    // The time and key signature and the tempo given back, for the caller to apply.
    void GetValues(MidiSystemSettings& values) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    // Reads the values back; false keeps the dialog open.
    virtual bool ReadBack();
    void ShowTempo(std::int32_t tempo);

private:
    void OnTempoChange();
    void OnTempoLeave();

    std::string m_noKeyText;
    MidiEditField m_tempoField;
};
