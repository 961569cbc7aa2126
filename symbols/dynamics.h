#pragma once
// A dynamics mark ("ppp" ... "fp"): during playback it sets the channel volume of its staff's
// four voices; a custom text can replace its letters.
#include <cstdint>
#include <string>

#include "score/symbol_seams.h"
#include "symbols/marks.h"

class CDynaSymbolChunk : public CSimpleMeasureChunk, public IControlChange, public ly::IKindValueMark {
public:
    static constexpr std::int32_t kChangeName = 44109;  // "Dynamic symbol properties"
    // Program settings of the kinds' volumes: 1031 + kind.
    static constexpr std::int32_t kVolumeSettingBase = 1031;
    static constexpr int kController = 7;
    static constexpr int kKinds = 16;
    // Answered by the kinds that no palette tool makes.
    static constexpr int kOtherTool = 16513;

    // KIND is held to 0 to 15; the volume comes from the program settings.
    CDynaSymbolChunk(std::uint32_t id, std::int32_t kind);

    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // Records placement, visibility, volume and text (so that undo restores them), then the
    // deletion.
    bool Delete(CEditTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override;
    // The custom text; the width follows it.
    void SetText(const std::string& text) override;
    std::string GetText() const override { return text_; }
    CMeasureChunk* PasteInto(CMeasure& target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                             PasteOptions* options, std::int32_t offset) override;
    void UpdateTextLength() override;
    std::int32_t GetValue() const override { return volume_; }
    void SetValue(std::int32_t value) override { ApplyVolume(value); }

    std::int32_t GetVolume() const { return volume_; }
    // Stores the volume and rebuilds the controller events the mark drives.
    void ApplyVolume(std::int32_t volume);
    // One undo step "Dynamic symbol properties".
    void SetVolume(CEditTransaction& transaction, std::int32_t volume);

    // IControlChange: one channel-volume event per voice, the volume as the high seven bits of
    // a 14-bit value.
    int GetEventCount() const override { return 4; }
    int GetEventVoice(int index) const override { return index % 4; }
    int GetController() const override { return kController; }
    int GetEventValue(int index) const override { return volume_ * 128; }
    void SetValue(CEditTransaction& transaction, int index, int value) override {
        SetVolume(transaction, value >> 7);
    }
    std::int32_t GetTime() const override { return CMeasureChunk::GetTime(); }
    void MoveToMidiSystem(CEditTransaction& transaction, CMidiSyncObject* midiSystem,
                          std::int32_t time) override {
        ly::FollowMidiEvent(*this, transaction, midiSystem, time);
    }

    // ly::IKindValueMark: the kind and the volume.
    int GetMarkKind() const override { return GetKind(); }
    std::int32_t GetMarkValue() const override { return volume_; }
    void ChangeMarkValue(CEditTransaction& transaction, std::int32_t value) override {
        SetVolume(transaction, value);
    }

private:
    std::int32_t volume_ = 0;
    std::string text_;
};

namespace ly {

// The factory volume of dynamic mark kind KIND (0 to 15; 0 outside).
std::int32_t DefaultDynamicVelocity(int kind);

}  // namespace ly
