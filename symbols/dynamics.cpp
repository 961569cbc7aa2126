/*
 * Implements a dynamics mark whose look comes from its kind or a custom text, and whose stored
 * volume feeds playback. A static table indexed by kind supplies tool ids and default widths, so
 * the width has to be worked out again whenever the text changes. Undoable edits go through a
 * transaction, while ApplyVolume writes the value directly and has the MIDI builder redo the
 * mark's events. Pasting and deleting are built from the same undoable setters.
 */
#include "symbols/dynamics.h"

#include <algorithm>

#include "drawing/draw_context.h"
#include "drawing/editor_seams.h"
#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/encoding.h"
#include "records/recordstream.h"
#include "score/measure.h"
#include "score/midi_seams.h"
#include "symbols/mark_ops.h"

namespace {

// Per kind: the palette tool (0 none) and the width without custom text (0: left as it is).
struct DynamicKind {
    int tool;
    std::int32_t width;
};
constexpr DynamicKind kDynamicKinds[CDynaSymbolChunk::kKinds] = {
    {0, 0},     {0, 0},     {0, 0},     {16508, 3}, {16509, 2}, {16510, 1}, {16511, 3}, {16512, 3},
    {16513, 1}, {16514, 2}, {16515, 2}, {0, 0},     {0, 0},     {16554, 4}, {16555, 3}, {16558, 2},
};

// The zero check keeps tool 0 from matching the kinds that have no palette tool; AcceptsTool deals
// with tool 0 itself.
bool IsDynamicsTool(int tool) {
    for (const DynamicKind& k : kDynamicKinds)
        if (k.tool != 0 && k.tool == tool) return true;
    return false;
}

}  // namespace

CDynaSymbolChunk::CDynaSymbolChunk(std::uint32_t id, std::int32_t kind)
    : CSimpleMeasureChunk(id, tags::kDynamics, ly::kPlacementAbove) {
    // Clamping comes first because the kind also selects the settings key: kind 5 reads setting
    // 1036. Without program settings the volume starts at 0.
    kind = std::clamp(kind, 0, kKinds - 1);
    SetKindValue(kind);
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    volume_ = settings ? settings->GetSettingInt(kVolumeSettingBase + kind) : 0;
    UpdateTextLength();
}

void CDynaSymbolChunk::LoadBody(RecordReader& reader) {
    CSimpleMeasureChunk::LoadBody(reader);
    volume_ = reader.ReadU16();
    reader.ReadStdString(text_);
}

// The field order must match LoadBody: base data, two bytes of volume, then the text.
void CDynaSymbolChunk::SaveBody(RecordWriter& writer, bool selection) {
    CSimpleMeasureChunk::SaveBody(writer, selection);
    writer.WriteBE(std::uint32_t(volume_), 2);
    writer.WriteStdString(text_);
}

void CDynaSymbolChunk::UpdateTextLength() {
    if (!text_.empty()) {
        SetWidth(std::int32_t(ly::Utf8Length(text_)));
        return;
    }
    // Clearing the text of a kind 4 mark brings its width back to 2, but a kind whose table width
    // is 0 keeps the width it last had.
    const int kind = GetKind();
    if (kind >= 0 && kind < kKinds && kDynamicKinds[kind].width != 0) SetWidth(kDynamicKinds[kind].width);
}

void CDynaSymbolChunk::SetText(const std::string& text) {
    text_ = text;
    UpdateTextLength();
}

int CDynaSymbolChunk::GetToolId() const {
    const int kind = GetKind();
    if (kind >= 0 && kind < kKinds && kDynamicKinds[kind].tool != 0) return kDynamicKinds[kind].tool;
    // This fallback equals the tool of kind 8, so a tool id alone does not identify the kind.
    return kOtherTool;
}

void CDynaSymbolChunk::ApplyVolume(std::int32_t volume) {
    volume_ = volume;
    // A mark without events only stores the number; a rebuild also needs a measure with a MIDI
    // counterpart and a registered builder.
    if (GetEvents().empty()) return;
    CMeasure* measure = GetMeasure();
    CMidiSyncObject* midiMeasure = measure ? measure->GetMidiMeasure() : nullptr;
    ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder();
    if (midiMeasure && builder) builder->BuildMidiFromChunk(this, midiMeasure);
}

void CDynaSymbolChunk::SetVolume(CEditTransaction& transaction, std::int32_t volume) {
    transaction.Begin(kChangeName);
    transaction.Add(std::make_unique<COpDynamicsSymbolVolume>(this, volume));
    transaction.End();
}

void CDynaSymbolChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                            std::int32_t extra) {
    if (GetHitRects().empty()) return;
    BeginMarkDrawing(context, flags);
    if (!text_.empty())
        context.DrawDynamicsTextAt(rect.value, std::int32_t(GetPlacement()), text_);
    else
        context.DrawDynamicsAt(rect.value, std::int32_t(GetPlacement()), GetKind());
    context.EndChunk(1);
}

bool CDynaSymbolChunk::Delete(CEditTransaction& transaction) {
    transaction.Begin(kDeleteName);
    // These setters must run while the mark still exists. Undo works backwards, so it brings the
    // mark back before restoring their old values.
    if (transaction.HasUndoList()) {
        SetPitch(transaction, GetPlacement());
        SetHidden(transaction, false);
        SetVolume(transaction, volume_);
        SetUncommonName(transaction, std::string());
    }
    // The deletion destroys this chunk: nothing of it is used afterwards.
    transaction.Add(std::make_unique<COpSimpleMeasureChunkDel>(this));
    transaction.End();
    return true;
}

// The force bit overrides everything. Delete-group and insert modes need tool 0 or a dynamics
// tool, whereas select and properties modes accept the mark whatever the tool.
bool CDynaSymbolChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    if (extra & ly::kToolForce) return true;
    const bool own = tool == 0 || IsDynamicsTool(tool);
    if ((mode & (ly::kEditModeDeleteGroup | ly::kEditModeInsert)) && own) return true;
    return (mode & (ly::kEditModeSelect | ly::kEditModeProperties)) != 0;
}

CMeasureChunk* CDynaSymbolChunk::PasteInto(CMeasure& target, CEditTransaction& transaction,
                                           CPasteAssociationsMap& map, PasteOptions* options,
                                           std::int32_t offset) {
    auto* copy = dynamic_cast<CDynaSymbolChunk*>(
        CSimpleMeasureChunk::PasteInto(target, transaction, map, options, offset));
    // Text and volume are set only once the base paste has yielded a dynamics mark, and in the
    // same transaction.
    if (!copy) return nullptr;
    copy->SetUncommonName(transaction, text_);
    copy->SetVolume(transaction, volume_);
    return copy;
}

namespace ly {

std::int32_t DefaultDynamicVelocity(int kind) {
    // Rises by 10 per kind: kind 3 gives 45, kind 8 gives 95 and kind 10 gives 115. Kinds 0 to 2
    // fall through to 0.
    if (kind >= 3 && kind <= 10) return 45 + (kind - 3) * 10;
    switch (kind) {
        case 11:
        case 12:
            return 110;
        case 13:
            return 35;
        case 14:
            return 125;
        case 15:
            return 80;
        default:
            return 0;
    }
}

}  // namespace ly
