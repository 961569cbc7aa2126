/*
 * Stores a tempo either as a dotted note value with its rate or as a quarter-note rate behind a
 * word, and answers it in quarter notes per minute. Edits travel as operations added to a
 * CEditTransaction, while the plain setters store the values and then have the score's MIDI
 * builder update the peer tempo event. Loading and saving must walk the same fields in the same
 * order. Drawing depends on the hit rects built earlier, and deleting records the present values
 * before the deletion itself.
 */
#include "symbols/tempo_marks.h"

#include <algorithm>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "midi/model/metaevents.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/encoding.h"
#include "platform/numbers.h"
#include "records/recordstream.h"
#include "score/chunk_ops.h"
#include "score/measure.h"
#include "score/midi_seams.h"
#include "score/paste_map.h"
#include "score/score.h"
#include "score/system.h"
#include "symbols/mark_ops.h"

namespace {

// Tools from "Lento" to the metronome mark, and "a tempo".
bool IsTempoTool(int tool, int last) {
    // LAST sets how far the range from 16518 reaches. The metronome mark passes 16528, the word
    // passes 16525, and "a tempo" (16562) lies outside both ranges, so it is tested on its own.
    return (tool >= CTempoSymbolChunk::kFirstTool && tool <= last) || tool == CTempoSymbolChunk::kAtempoTool;
}

// Widths of the tempo words of kinds 1 to 9.
constexpr std::int32_t kWordWidths[9] = {5, 5, 6, 7, 6, 8, 5, 10, 6};

// A program setting: -1 when it is missing, 0 without program settings.
std::int32_t ProgramSettingInt(std::int32_t id) {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    return settings ? settings->GetSettingInt(id) : 0;
}

// The score of the chunk's measure, or null.
const CScore* ScoreOf(const CMeasureChunk& chunk) {
    const CMeasure* measure = chunk.GetMeasure();
    // A measure may have no bar, or one that is not a CSystem. Both give null, and the caller then
    // falls back to its own default tempo.
    auto* bar = measure ? dynamic_cast<const CSystem*>(measure->GetBar()) : nullptr;
    return bar ? bar->GetScore() : nullptr;
}

// Called after the new values are stored, because the peer event is updated from the mark. Without
// a tempo peer or a builder it does nothing.
void RefreshMidiTempo(CMeasureChunk& chunk) {
    if (!GetMidiTempo(chunk)) return;
    if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder())
        builder->UpdateTempoEventFromSource(chunk.GetPeer());
}

}  // namespace

CMidiTempo* GetMidiTempo(const CMeasureChunk& chunk) { return dynamic_cast<CMidiTempo*>(chunk.GetPeer()); }

// ---------------------------------------------------------------- metronome mark

CTempoMarkChunk::CTempoMarkChunk(std::uint32_t id)
    : CMeasureSimplePosChunk(id, tags::kTempoMark, ly::kPlacementAbove) {}

void CTempoMarkChunk::LoadBody(RecordReader& reader) {
    CMeasureSimplePosChunk::LoadBody(reader);
    // Unit and dots take one byte each and the rate two, so 0 to 255 and 0 to 65535 are the ranges
    // a record can give back. SaveBody writes the same sequence.
    unit_ = reader.ReadU8();
    dots_ = reader.ReadU8();
    bpm_ = reader.ReadU16();
    SetFlagged(reader.ReadU8() != 0 ? 1 : 0);
    // An older record leaves shown_ as it was, which is true for a newly made mark. Reading the
    // byte regardless would run past the end of the mark's data.
    if (reader.GetHeaderVersion() >= kFirstVersionWithShown) shown_ = reader.ReadU8() != 0;
}

void CTempoMarkChunk::SaveBody(RecordWriter& writer, bool selection) {
    CMeasureSimplePosChunk::SaveBody(writer, selection);
    writer.WriteBE(std::uint32_t(unit_), 1);
    writer.WriteBE(std::uint32_t(dots_), 1);
    writer.WriteBE(std::uint32_t(bpm_), 2);
    writer.WriteBE(IsFlagged() ? 1 : 0, 1);
    writer.WriteBE(shown_ ? 1 : 0, 1);
}

void CTempoMarkChunk::GetTempo(std::int32_t& unit, std::int32_t& dots, std::int32_t& bpm) const {
    unit = unit_;
    dots = dots_;
    bpm = bpm_;
}

void CTempoMarkChunk::SetTempo(std::int32_t unit, std::int32_t dots, std::int32_t bpm, bool shown) {
    unit_ = unit;
    dots_ = dots;
    bpm_ = bpm;
    shown_ = shown;
    // Must stay last: the peer would otherwise be updated from the old values.
    RefreshMidiTempo(*this);
}

void CTempoMarkChunk::ChangeTempo(CEditTransaction& transaction, std::int32_t unit, std::int32_t dots,
                                  std::int32_t bpm) {
    transaction.Begin(kChangeName);
    // The operation carries all four values, so the present shown state goes along unchanged.
    transaction.Add(std::make_unique<COpTempoMarkData>(this, TempoMarkValues{unit, dots, bpm, shown_}));
    transaction.End();
}

// Each dot doubles the denominator and adds one more bit to the numerator. A plain quarter (unit
// 4) has exponent 2 and gives 1/4; with one dot the numerator is 3 and the exponent 3, giving 3/8.
// Unit 2 is the whole note, 1/1.
void CTempoMarkChunk::GetBeatFraction(std::int32_t& numerator, std::int32_t& denominator) const {
    // A unit of 0 or less counts as a quarter. The upper limits keep the exponent at 18 - 2 + 12 =
    // 28 or less, so the shifts fit in 32 bits.
    const int unit = unit_ <= 0 ? 4 : std::min(unit_, 18);
    const int dots = std::clamp(dots_, 0, 12);
    numerator = (1 << (dots + 1)) - 1;
    const int exponent = unit - 2 + dots;
    if (exponent < 0) {
        // Reached only for unit 1 without dots: the exponent is -1 and the result 2/1, a double
        // whole note.
        numerator <<= -exponent;
        denominator = 1;
    } else {
        denominator = 1 << exponent;
    }
}

std::int32_t CTempoMarkChunk::GetQuarterBpm() const { return ly::NoteValueToTicks(unit_, dots_, bpm_); }

void CTempoMarkChunk::SetQuarterBpm(CEditTransaction& transaction, std::int32_t quarterBpm) {
    // Beat unit and dots stay, and only the rate is converted: 90 quarters a minute are as fast as
    // 60 dotted quarters.
    ChangeTempo(transaction, unit_, dots_, ly::QuarterRateToNoteValueRate(quarterBpm, unit_, dots_));
}

void CTempoMarkChunk::BuildHitRects(HitRectPool& pool, std::int32_t xOffset, std::int32_t unit,
                                    std::vector<std::int32_t>& list) {
    // Without a rect the mark is not drawn either, since Draw returns when there are none.
    if (!shown_) return;
    const std::int64_t x = AnchorX(xOffset);
    const std::int64_t placement = GetPlacement();
    const std::int32_t i = pool.Take();
    // With x 1000 and unit 20 the rect runs from 990 to 1160. The sums are made in 64 bits and
    // then narrowed.
    pool[i].Set(this, std::int32_t(x - unit / 2), std::int32_t(placement),
                std::int32_t(x + 8 * std::int64_t(unit)), std::int32_t(placement + 6 * ly::kPlacementStep),
                std::int32_t(x));
    list.push_back(i);
}

void CTempoMarkChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                           std::int32_t extra) {
    if (GetHitRects().empty()) return;
    context.BeginChunk(flags, -1, 0);
    context.DrawMetronomeMarkAt(rect.value, std::int32_t(GetPlacement()), unit_, dots_, bpm_);
    context.EndChunk(1);
}

bool CTempoMarkChunk::Delete(CEditTransaction& transaction) {
    transaction.Begin(kDeleteName);
    // Sets the values the mark already has, so nothing changes now, but undo gets an operation
    // that holds them. ChangeTempo opens its own Begin and End inside this pair.
    ChangeTempo(transaction, unit_, dots_, bpm_);
    SetHidden(transaction, false);
    // Comes after the value records, because those operations need the mark to be still in place.
    CMeasureSimplePosChunk::Delete(transaction);
    transaction.End();
    return true;
}

CMeasureChunk* CTempoMarkChunk::PasteInto(CMeasure& target, CEditTransaction& transaction,
                                          CPasteAssociationsMap& map, PasteOptions*, std::int32_t offset) {
    // The sum is made in 64 bits and clamped, so a large offset cannot wrap the position around.
    CTempoMarkChunk* copy =
        InsertTempoMarkChunk(transaction, target, ly::ClampToInt32(std::int64_t(GetPosition()) + offset),
                             transaction.NextObjectId());
    if (!copy) return nullptr;
    map.MapToPastedObject(GetObjectId(), copy);
    // Added directly and not through ChangeTempo, which would keep the copy's own shown state
    // instead of taking over this mark's.
    transaction.Add(std::make_unique<COpTempoMarkData>(copy, TempoMarkValues{unit_, dots_, bpm_, shown_}));
    copy->SetPitch(transaction, GetPlacement());
    // Recorded only when the two differ, which spares the transaction an operation without effect.
    if (IsFlagged() != copy->IsFlagged()) copy->SetHidden(transaction, IsFlagged());
    return copy;
}

bool CTempoMarkChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    return ly::AcceptsMarkTool(extra, mode, tool, IsTempoTool(tool, kTool), false, true);
}

CTempoMarkChunk* InsertTempoMarkChunk(CEditTransaction& transaction, CMeasure& measure, std::int32_t position,
                                      std::uint32_t id) {
    transaction.Add(std::make_unique<COpMeasureChunkIns>(&measure, tags::kTempoMark, position, id, 0));
    // The operation does not hand back the new mark, so it is looked up by the id chosen
    // beforehand. This relies on Add having carried out the insertion; an absent id or another
    // chunk type gives null.
    return dynamic_cast<CTempoMarkChunk*>(measure.FindChunkById(id));
}

// ---------------------------------------------------------------- tempo word

CTempoSymbolChunk::CTempoSymbolChunk(std::uint32_t id, std::int32_t kind)
    : CSimpleMeasureChunk(id, tags::kTempoSymbol, ly::kPlacementAbove) {
    // The kind is brought into 1 to 9 before it picks a setting: kind 0 becomes 1 and reads
    // setting 1053, kind 8 reads 1060, and kind 12 becomes 9 and reads 1067, which does not follow
    // the base-plus-kind rule.
    if (kind <= 0) kind = 1;
    if (kind >= kAtempoKind) {
        kind = kAtempoKind;
        tempo_ = ProgramSettingInt(kAtempoSetting);
    } else {
        tempo_ = ProgramSettingInt(kTempoSettingBase + kind);
    }
    // The kind must be set before UpdateTextLength, which reads it to find the word's width.
    SetKindValue(kind);
    UpdateTextLength();
}

void CTempoSymbolChunk::LoadBody(RecordReader& reader) {
    CSimpleMeasureChunk::LoadBody(reader);
    tempo_ = reader.ReadU16();
    reader.ReadStdString(text_);
    SetFlagged(reader.ReadU8() != 0 ? 1 : 0);
}

void CTempoSymbolChunk::SaveBody(RecordWriter& writer, bool selection) {
    CSimpleMeasureChunk::SaveBody(writer, selection);
    writer.WriteBE(std::uint32_t(tempo_), 2);
    writer.WriteStdString(text_);
    writer.WriteBE(IsFlagged() ? 1 : 0, 1);
}

// A custom text takes precedence over the kind's word. With no text, kind 4 gets width 7 and kind
// 8 width 10; a kind outside 1 to 9 leaves the width as it is.
void CTempoSymbolChunk::UpdateTextLength() {
    if (!text_.empty())
        SetWidth(std::int32_t(ly::Utf8Length(text_)));
    else if (GetKind() >= 1 && GetKind() <= kAtempoKind)
        SetWidth(kWordWidths[GetKind() - 1]);
}

void CTempoSymbolChunk::SetText(const std::string& text) {
    text_ = text;
    UpdateTextLength();
}

void CTempoSymbolChunk::SetTempo(std::int32_t tempo) {
    tempo_ = tempo;
    RefreshMidiTempo(*this);
}

void CTempoSymbolChunk::ChangeTempo(CEditTransaction& transaction, std::int32_t tempo) {
    transaction.Add(std::make_unique<COpChangeTempo>(this, tempo));
}

int CTempoSymbolChunk::GetToolId() const {
    // Kind 1 gives 16518 and kind 8 gives 16525.
    if (GetKind() >= 1 && GetKind() <= 8) return kFirstTool + GetKind() - 1;
    return GetKind() == kAtempoKind ? kAtempoTool : kOtherTool;
}

std::int32_t CTempoSymbolChunk::GetQuarterBpm() const {
    // Only here is 0 replaced by the score's tempo; GetTempo, GetValue and GetMarkValue return the
    // 0 itself.
    if (tempo_ != 0) return tempo_;
    // The score's own tempo; a new score's when the mark is in none.
    std::int32_t unit = 4, dots = 0, bpm = 120;
    if (const CScore* score = ScoreOf(*this)) score->GetDefaultTempo(unit, dots, bpm);
    return ly::NoteValueToTicks(unit, dots, bpm);
}

void CTempoSymbolChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                             std::int32_t extra) {
    if (GetHitRects().empty()) return;
    BeginMarkDrawing(context, flags);
    if (!text_.empty())
        context.DrawTempoTextAt(rect.value, std::int32_t(GetPlacement()), text_);
    else
        context.DrawTempoWordAt(rect.value, std::int32_t(GetPlacement()), GetKind());
    context.EndChunk(1);
}

bool CTempoSymbolChunk::Delete(CEditTransaction& transaction) {
    transaction.Begin(kDeleteName);
    // These records serve only undo, so they are skipped when the transaction keeps no undo list.
    if (transaction.HasUndoList()) {
        SetPitch(transaction, GetPlacement());
        ChangeTempo(transaction, tempo_);
        SetUncommonName(transaction, std::string());
        SetHidden(transaction, false);
    }
    // The deletion destroys this chunk: nothing of it is used afterwards.
    transaction.Add(std::make_unique<COpSimpleMeasureChunkDel>(this));
    transaction.End();
    return true;
}

bool CTempoSymbolChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    // The range ends at 16518 + 7 = 16525, the tool of kind 8, so the metronome tool does not
    // count as one of the word's own.
    return ly::AcceptsMarkTool(extra, mode, tool, IsTempoTool(tool, kFirstTool + 7), false, true);
}

CMeasureChunk* CTempoSymbolChunk::PasteInto(CMeasure& target, CEditTransaction& transaction,
                                            CPasteAssociationsMap& map, PasteOptions* options,
                                            std::int32_t offset) {
    auto* copy = dynamic_cast<CTempoSymbolChunk*>(
        CSimpleMeasureChunk::PasteInto(target, transaction, map, options, offset));
    if (!copy) return nullptr;
    // Set even when empty, in which case the copy shows the word of its kind.
    copy->SetUncommonName(transaction, text_);
    // Gives the copy this word's tempo in place of the one its constructor took from the program
    // settings.
    copy->ChangeTempo(transaction, tempo_);
    return copy;
}
