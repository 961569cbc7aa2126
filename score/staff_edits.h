#pragma once
// What a staff deletion records beside the grid operations: the output settings of a voice.
#include <cstdint>
#include <memory>

#include "operations/operation.h"

class CMidiInstrument;
class CStaff;

// The stored output settings of one voice of a staff, as its record keeps them.
struct VoiceSettings {
    std::int32_t port = 0;
    int channel = 0;
    bool locked = false;
    std::int32_t transposition = 100;
    int programOverride = 255;
    bool volumeSet = false;
    std::int32_t volume = 100;
    bool panSet = false;
    std::int32_t pan = 64;
    bool mute = false;
    bool solo = false;

    static VoiceSettings Of(const CMidiInstrument& instrument);
    bool operator==(const VoiceSettings&) const = default;
};

// Gives a voice of a staff its stored output settings (the voice's own instrument is made when
// missing). Recorded with the current settings before a staff goes, it restores them on undo to
// the staff that comes back; the inverse holds the settings found when it ran.
class COpStaffVoiceSettings : public CScoreAtomOperation {
public:
    COpStaffVoiceSettings(CStaff* staff, int voice, const VoiceSettings& settings);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpStaffVoiceSettings() = default;
    std::int32_t voice_ = 0;
    VoiceSettings new_, old_;
};
