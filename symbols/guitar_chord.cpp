/*
 * Keeps a guitar-chord symbol's record and turns it into a name, a hit rectangle and a drawing.
 * Loading, the setters and the library search fill the record; the name, the layout and the
 * drawing are worked out from it whenever they are asked for. Font, colour, scale and name style
 * come from a settings store that may be absent, so each reader of it has a fallback. Dialog
 * choices, deletion and pasting go through an edit transaction, while the setters and MatchLibrary
 * write the record directly. In a string entry the low 7 bits hold mark and fret, the upper bits
 * the finger dot and barre.
 */
#include "symbols/guitar_chord.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "drawing/chord_diagram.h"
#include "drawing/draw_context.h"
#include "drawing/editor_seams.h"
#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/encoding.h"
#include "platform/numbers.h"
#include "records/recordstream.h"
#include "score/measure.h"
#include "score/paste_map.h"
#include "score/system.h"
#include "symbols/guitar_chord_library.h"
#include "symbols/mark_ops.h"

namespace {

constexpr double kK = 0.2834645669;

// The length is bounded by SIZE, so a field filled to its last byte without a closing zero is
// still read correctly.
std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// TEXT (UTF-8) into a fixed field of SIZE bytes as Windows-1252, cut to SIZE - 1 characters and
// zero-filled; true when the field changed.
bool StoreField(char* field, std::size_t size, const std::string& text) {
    // SIZE must be from 1 to 16, the length of the buffer below. The cut comes after the
    // conversion, when one character is one byte, so it cannot split a character.
    std::string stored = ly::Utf8ToCp1252(text);
    if (stored.size() > size - 1) stored.resize(size - 1);
    char next[16] = {};
    std::memcpy(next, stored.data(), stored.size());
    // The whole field is compared, so a difference in the bytes behind the closing zero also
    // counts as a change.
    if (std::memcmp(field, next, size) == 0) return false;
    std::memcpy(field, next, size);
    return true;
}

// The letter of a root or bass byte with its accidentals ("" without a letter).
std::string NoteName(std::uint8_t note) {
    // The blank at index 0 makes letter 1 a C and letter 7 a B: letter 4 with kSharp gives "F#".
    static const char kLetters[] = " CDEFGAB";
    const int letter = note & CGuitarChunkData::kLetterMask;
    std::string name;
    if (letter >= 1 && letter <= 7) name += kLetters[letter];
    if (note & CGuitarChunkData::kSharp) name += '#';
    if (note & CGuitarChunkData::kFlat) name += 'b';
    return name;
}

using ly::ClampToInt32;

// The diagram's strings and lines as drawn (a record without them draws six and five).
int DrawnStrings(const CGuitarChunkData& r) { return r.GetStringCount() ? r.GetStringCount() : 6; }
int DrawnLines(const CGuitarChunkData& r) { return r.GetLineCount() ? r.GetLineCount() : 5; }

// The lowest fret of the played strings that are fretted (1 when none is).
int LowestFret(const CGuitarChunkData& r) {
    // INT_MAX stands for "no fretted string yet". Open strings (fret 0) and strings not marked as
    // played are passed over: played frets 3, 2, 0, 1, 0 give 1.
    int lowest = INT_MAX;
    for (int i = 0; i < r.GetStringCount(); ++i) {
        const std::uint16_t e = r.strings[i];
        const int fret = e & CGuitarChunkData::kFretMask;
        if ((e & CGuitarChunkData::kMarkMask) == CGuitarChunkData::kMarkPlayed && fret > 0)
            lowest = std::min(lowest, fret);
    }
    return lowest == INT_MAX ? 1 : lowest;
}

}  // namespace

// Case decides between the short forms: "M" is major, "m" is minor. The comparison is exact, so
// "Maj" or an empty text comes back as it was.
std::string NormalizeChordQuality(const std::string& text, bool longForm) {
    if (text == "maj" || text == "ma" || text == "M") return longForm ? "maj" : "M";
    if (text == "min" || text == "mi" || text == "m") return longForm ? "min" : "m";
    return text;
}

CGuitarChordChunk::CGuitarChordChunk() : CGuitarChordChunk(0) {}

CGuitarChordChunk::CGuitarChordChunk(std::uint32_t id)
    : CMeasureSimplePosChunk(id, tags::kGuitarChord, ly::kPlacementAbove) {
    record_.size = CGuitarChunkData::kDefaultSize;
}

void ReadChordRecord(RecordReader& reader, CGuitarChunkData& record) {
    // Cleared first, so string entries beyond the stored count do not keep values from an earlier
    // chord.
    record.Clear();
    record.root = reader.ReadU8();
    record.bass = reader.ReadU8();
    reader.ReadString(record.quality, sizeof record.quality);
    reader.ReadString(record.extension, sizeof record.extension);
    reader.ReadString(record.alteration, sizeof record.alteration);
    // The size byte has to be read before the strings, because GetStringCount takes the number of
    // entries from it.
    record.size = reader.ReadU8();
    record.baseFret = reader.ReadU8();
    for (int i = 0; i < record.GetStringCount(); ++i) record.strings[i] = reader.ReadU16();
}

void CGuitarChordChunk::LoadBody(RecordReader& reader) {
    CMeasureSimplePosChunk::LoadBody(reader);
    ReadChordRecord(reader, record_);
    // Older records end before this byte; mode 0 makes them follow the document's setting.
    displayMode_ = reader.GetHeaderVersion() >= kFirstVersionWithDisplay ? reader.ReadU8() : 0;
}

// The order and widths must match LoadBody and ReadChordRecord. The display byte is written
// unconditionally, so the data must carry a header version of at least kFirstVersionWithDisplay,
// or LoadBody will leave the byte unread.
void CGuitarChordChunk::SaveBody(RecordWriter& writer, bool selection) {
    CMeasureSimplePosChunk::SaveBody(writer, selection);
    writer.WriteBE(record_.root, 1);
    writer.WriteBE(record_.bass, 1);
    writer.WriteBytes(record_.quality, sizeof record_.quality);
    writer.WriteBytes(record_.extension, sizeof record_.extension);
    writer.WriteBytes(record_.alteration, sizeof record_.alteration);
    writer.WriteBE(record_.size, 1);
    writer.WriteBE(record_.baseFret, 1);
    for (int i = 0; i < record_.GetStringCount(); ++i) writer.WriteBE(record_.strings[i], 2);
    writer.WriteBE(std::uint32_t(displayMode_), 1);
}

// Once the chord sits in a system, that system's answer is final, even when it is null. The store
// given by SetSettingsStore serves only a chord without a measure or whose bar is not a system.
// Callers must handle null.
const IPropertiesOwner* CGuitarChordChunk::GetSettings() const {
    if (const CMeasure* measure = GetMeasure())
        if (auto* bar = dynamic_cast<const CSystem*>(measure->GetBar())) return bar->GetSettings();
    return settings_;
}

int CGuitarChordChunk::GetDisplayType() const {
    // The chord's own modes are numbered one above the display types: mode 3 (name) becomes type
    // 2. Without settings the type is 0, diagram and name.
    if (displayMode_ != kDisplayFromDocument) return displayMode_ - 1;
    const IPropertiesOwner* settings = GetSettings();
    return settings ? settings->GetPreferenceInt(kDisplaySetting) : 0;
}

std::int32_t CGuitarChordChunk::GetDiagramScale() const {
    const IPropertiesOwner* settings = GetSettings();
    // Step 0, or no settings, gives 110 percent; step 2 gives 100.
    return 110 - 5 * (settings ? settings->GetPreferenceInt(kSizeSetting) : 0);
}

std::int32_t CGuitarChordChunk::SetDiagramSize(std::int32_t value) {
    sizeValue_ = std::int16_t(std::clamp(value, 1, 100));
    return GetDiagramScale();
}

bool CGuitarChordChunk::SetChord(std::uint8_t root, std::uint8_t bass, const char* quality,
                                 const char* extension, const char* alteration) {
    // The texts are stored with |= rather than ||, which would skip the remaining fields after the
    // first change. The quality is kept long ("M" is stored as "maj") and is shortened only when
    // GetChordName builds the name.
    bool changed = record_.root != root || record_.bass != bass;
    record_.root = root;
    record_.bass = bass;
    if (quality)
        changed |= StoreField(record_.quality, sizeof record_.quality, NormalizeChordQuality(quality, true));
    if (extension) changed |= StoreField(record_.extension, sizeof record_.extension, extension);
    if (alteration) changed |= StoreField(record_.alteration, sizeof record_.alteration, alteration);
    return changed;
}

bool CGuitarChordChunk::ResetRootAndBass() {
    const bool changed = record_.root != 1 || record_.bass != 0;
    record_.root = 1;
    record_.bass = 0;
    return changed;
}

int CGuitarChordChunk::GetChordName(std::string& name) const {
    // The name is put together in Windows-1252, as the fields are stored, and converted once at
    // the end. Root 6, quality "min", extension "7" and bass 5 give "Am7/G" with short names. A
    // bass byte without a letter adds nothing, not even its accidental.
    const IPropertiesOwner* settings = GetSettings();
    const bool longNames = settings && settings->GetPreferenceBool(kLongNamesSetting);
    std::string text = NoteName(record_.root);
    text += NormalizeChordQuality(Field(record_.quality, sizeof record_.quality), longNames);
    text += Field(record_.extension, sizeof record_.extension);
    text += Field(record_.alteration, sizeof record_.alteration);
    if (record_.bass & CGuitarChunkData::kLetterMask) text += "/" + NoteName(record_.bass);
    name = ly::Cp1252ToUtf8(text);
    return int(name.size());
}

void CGuitarChordChunk::SetStringFret(int string, int fret, std::uint16_t mark) {
    string = std::clamp(string, 0, std::max(record_.GetStringCount() - 1, 0));
    fret = std::clamp(fret, 0, std::max(record_.GetLineCount() - 1, 0));
    std::uint16_t& e = record_.strings[string];
    // Only the low 7 bits are replaced, so a finger dot or barre starting on this string survives.
    // With five lines the highest fret is 4, so a fret of 9 is stored as 4.
    e = std::uint16_t((e & 0xFF80) | ((mark | fret) & 0x7F));
}

void CGuitarChordChunk::SetFingerDot(int string, int fret) {
    string = std::clamp(string, 0, std::max(record_.GetStringCount() - 2, 0));
    fret = std::clamp(fret, 0, std::max(record_.GetLineCount() - 1, 0));
    std::uint16_t& e = record_.strings[string];
    // The mark and fret in the low 7 bits stay, but everything above them is rewritten. This drops
    // a barre end set earlier, so SetBarre has to come after this call.
    e = std::uint16_t((e & 0x7F) | CGuitarChunkData::kBarreStart | (fret << 8));
}

void CGuitarChordChunk::SetBarre(int string, int endString) {
    string = std::clamp(string, 0, std::max(record_.GetStringCount() - 2, 0));
    endString = std::clamp(endString, 0, std::max(record_.GetStringCount() - 1, 0));
    std::uint16_t& e = record_.strings[string];
    // Only the end string changes here; the start flag and the fret come from SetFingerDot. An end
    // not beyond STRING leaves the end bits zero, which means a single dot. A barre from string 0
    // to 5 stores 5 << 12, or 0x5000.
    e = std::uint16_t(e & ~CGuitarChunkData::kBarreEndMask);
    if (string < endString) e = std::uint16_t(e | (endString << 12));
}

void CGuitarChordChunk::ClearStringMark(int string) {
    if (string >= record_.GetStringCount()) string = record_.GetStringCount() - 2;
    // Zeroes the entire entry: mark, fret, dot and barre. A negative string, also the result above
    // for a diagram of fewer than two strings, changes nothing.
    if (string >= 0 && string < 16) record_.strings[string] = 0;
}

void CGuitarChordChunk::ClearMarkedDots() {
    // A start flag without an end string is a single dot and is removed; barres keep their bits,
    // and so do the marks and frets in the low 7 bits.
    for (std::uint16_t& e : record_.strings)
        if ((e & CGuitarChunkData::kBarreStart) && !(e & CGuitarChunkData::kBarreEndMask))
            e = std::uint16_t(e & 0x7F);
}

bool CGuitarChordChunk::SameShape(const CGuitarChordChunk& other) const {
    return SameShape(other.GetRecord());
}

// Frets are compared relative to each pattern's lowest one: 1 3 3 2 1 1 matches 3 5 5 4 3 3. An
// open string ties the pattern to its place, since 0 - 1 differs from 0 - 3, so shapes with a
// played open string match only when their lowest frets are equal.
bool CGuitarChordChunk::SameShape(const CGuitarChunkData& other) const {
    const int strings = record_.GetStringCount();
    if (strings != other.GetStringCount()) return false;
    const int lowest = LowestFret(record_), otherLowest = LowestFret(other);
    for (int i = 0; i < strings; ++i) {
        const std::uint16_t a = record_.strings[i], b = other.strings[i];
        const int mark = a & CGuitarChunkData::kMarkMask;
        if (mark != (b & CGuitarChunkData::kMarkMask)) return false;
        // Played strings, open ones included, move with the pattern; a muted string has no fret.
        if (mark == CGuitarChunkData::kMarkPlayed &&
            (a & CGuitarChunkData::kFretMask) - lowest != (b & CGuitarChunkData::kFretMask) - otherLowest)
            return false;
    }
    // Only OTHER's base fret is read, so swapping the two chords can change the answer. With
    // lowest fret 3 here and lowest 1, base fret 1 in OTHER, 1 >= 2 fails; the other way round 3
    // >= 0 holds.
    return (other.baseFret & 0x0F) + otherLowest - 1 >= lowest - 1;
}

int CGuitarChordChunk::MatchLibrary(const CGuchLibrary& library, bool preferSharps, bool preferFlats) {
    // With a preference, the first match is copied as a fallback and the search goes on. A flat
    // fallback gives way to the next match; after one that is not flat, only a preferred root may
    // replace it. Preferring flats, C# is taken first and a later Db of the same shape replaces it
    // and ends the search.
    bool copiedNotFlat = false;
    for (int i = 0; i < library.GetCount(); ++i) {
        const CGuitarChunkData& entry = library.GetRecord(i);
        if (!SameShape(entry)) continue;
        const bool flat = entry.root & CGuitarChunkData::kFlat;
        const bool sharp = entry.root & CGuitarChunkData::kSharp;
        if (copiedNotFlat && !(preferFlats && flat) && !(preferSharps && sharp)) continue;
        // The label, base fret and string entries; the size byte stays.
        const std::uint8_t size = record_.size;
        // Later entries are compared with this copied record, no longer with the chord the search
        // began with.
        record_ = entry;
        record_.size = size;
        if (!flat) copiedNotFlat = true;
        if ((!preferFlats && !preferSharps) || (preferFlats && flat) || (preferSharps && sharp)) return 1;
    }
    // The record may have changed even so: a fallback without the preferred accidental also ends
    // here.
    return 0;
}

int CGuitarChordChunk::EditWithDialog(CEditTransaction& transaction, int mode) {
    CGuchLibrary library;
    if (library.Load() <= 0) return -1;
    const int similar = library.FindSimilarChord(this);
    int result = similar;
    CGuitarChunkData chosen = record_;
    std::int32_t display = displayMode_;
    // Without a similar chord the looser result of FindChord supplies the values, and they are
    // used even if no dialog opens.
    if (similar < 0) {
        CGuitarChordChunk found;
        result = library.FindChord(this, 0);
        if (result >= 0 && library.GetChord(result, found) >= 0) chosen = found.GetRecord();
    }
    if ((mode == 1 && result < 0) || mode == 2) {
        ly::IGuitarChordDialog* dialog = ly::GetService<ly::GuitarChordDialogService>();
        // The dialog works on copies, so cancelling it, or having no dialog service, leaves the
        // values found so far as they were.
        CGuitarChunkData record = chosen;
        std::int32_t dialogDisplay = display;
        int index = result;
        if (dialog && dialog->Run(*this, mode, record, dialogDisplay, index)) {
            chosen = record;
            display = dialogDisplay;
            result = index;
        }
    }
    if (similar < 0 && result >= 0)
        transaction.Add(
            std::make_unique<COpGuitarChordChunkChange>(this, GuitarChordValues{chosen, display}));
    return result;
}

void CGuitarChordChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    CMeasureSimplePosChunk::AddToLayout(pool, list, rect);
    // The handle carries the diagram's width.
    pool[list.back()].word2 = std::int32_t(DrawnStrings(record_) * 18 * GetDiagramScale() / 100);
}

void CGuitarChordChunk::BuildHitRects(HitRectPool& pool, std::int32_t xOffset, std::int32_t unit,
                                      std::vector<std::int32_t>& list) {
    const double s = GetDiagramScale();
    const int strings = DrawnStrings(record_);
    const int lines = DrawnLines(record_);
    // Counted in characters, because an accented letter takes more than one byte in UTF-8 and
    // would widen the name.
    const std::int64_t n = std::int64_t(ly::Utf8Length(GetChordName()));
    const IPropertiesOwner* settings = GetSettings();
    // A LOGFONT height may be negative, hence the absolute value. Without settings it is 0 and the
    // name takes no room.
    const double h =
        std::ceil(std::fabs(double(settings ? settings->GetPreferenceFont(kFontSetting).lfHeight : 0)));
    const int type = GetDisplayType();
    // A unit of 0 or 1 would halve to zero and the heights below would divide by it.
    const double halfUnit = unit / 2 != 0 ? double(unit / 2) : 1.0;
    std::int64_t W = std::int64_t(s * kK * strings * 18);
    const std::int64_t G = std::int64_t(s * kK * (strings - 1) * 18);
    // N is the offset from the anchor to the first string, half the string span to the left, which
    // centres the diagram. Six strings at 100 percent give W = 3061, G = 2551 and N = -1275.
    const std::int64_t N = std::int64_t(-(strings - 1) * 18 * s * kK / 2);
    std::int64_t left = 0, right = 0, height = 0;
    if (type == CGuitarChordChunkDrawer::kNameOnly) {
        // Here c is half the name's width. Since N and G / 2 cancel out, the left edge lies c + 20
        // before the anchor.
        const std::int64_t c = std::int64_t(1.9 * h * double(n) * 28.3464566929) / 2;
        left = c - G / 2 + 20;
        right = c + W / 2;
        height = std::int64_t(2.7 * h / halfUnit);
    } else {
        const int baseFret = record_.baseFret & 0x0F;
        if (baseFret > 1) W += 40;
        if (baseFret > 9) W += 20;
        const std::int64_t stringSpace = std::int64_t(s * kK * 18);
        const std::int64_t c =
            type == CGuitarChordChunkDrawer::kDiagramAndName ? n * std::int64_t(1.9 * h) : 0;
        // The box reaches at least one string space left of the first string and grows only for a
        // longer name. With the six strings above, a short name and base fret 1, it runs from x -
        // 1275 - 510 = x - 1785 to x - 1275 + 3061 = x + 1786.
        left = std::max(stringSpace, c / 2 - G / 2);
        right = std::max(W, c / 2 + W / 2);
        height = std::int64_t(s * kK * lines * 20 / halfUnit) + 1;
        if (type == CGuitarChordChunkDrawer::kDiagramAndName) height += std::int64_t(3.7 * h / halfUnit);
    }
    // The sums are made in 64 bits and clamped only when stored, so a far-off position ends at the
    // limit instead of wrapping round.
    const std::int64_t x = AnchorX(xOffset);
    const std::int64_t placement = GetPlacement();
    const std::int32_t i = pool.Take();
    pool[i].Set(this, ClampToInt32(x + N - left), ClampToInt32(placement), ClampToInt32(x + N + right),
                ClampToInt32(placement + (2 + height) * ly::kPlacementStep), std::int32_t(x));
    list.push_back(i);
}

void CGuitarChordChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                             std::int32_t extra) {
    // Leaving before BeginChunk keeps it paired with EndChunk.
    if (GetHitRects().empty()) return;
    context.BeginChunk(flags | (IsSelected() ? ly::kColourSelected : 0u), GetVoice(), 0);
    const IPropertiesOwner* settings = GetSettings();
    const LOGFONT font = settings ? settings->GetPreferenceFont(kFontSetting) : LOGFONT{};
    const COLORREF colour = settings ? settings->GetPreferenceDword(kColourSetting) : 0;
    CGuitarChordChunkDrawer drawer(&record_, GetChordName(), font, colour);
    drawer.unitMode = 1;
    context.DrawGuitarChordAt(rect.value, std::int32_t(GetPlacement()), GetDiagramScale(), drawer, flags,
                              GetDisplayType());
    context.EndChunk(1);
}

bool CGuitarChordChunk::Delete(CEditTransaction& transaction) {
    transaction.Begin(kDeleteName);
    // The cleared record still needs its size byte, from which the string and line counts are
    // read.
    CGuitarChunkData cleared;
    cleared.size = CGuitarChunkData::kDefaultSize;
    transaction.Add(std::make_unique<COpGuitarChordChunkChange>(this, GuitarChordValues{cleared, 0}));
    SetPitch(transaction, 0);
    // The deletion destroys this chunk: nothing of it is used afterwards.
    transaction.Add(std::make_unique<COpGuitarChordChunkDel>(this));
    transaction.End();
    return true;
}

bool CGuitarChordChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    return ly::AcceptsMarkTool(extra, mode, tool, tool == kTool, true, true);
}

CMeasureChunk* CGuitarChordChunk::PasteInto(CMeasure& target, CEditTransaction& transaction,
                                            CPasteAssociationsMap& map, PasteOptions* options,
                                            std::int32_t offset) {
    // The id is drawn first because it is the only link to the new chunk: the insertion must have
    // taken effect by the time Add returns, so that the chunk can be found by it.
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpGuitarChordChunkIns>(
        &target, id, ClampToInt32(std::int64_t(GetPosition()) + offset)));
    auto* copy = dynamic_cast<CGuitarChordChunk*>(target.FindChunkById(id));
    if (!copy) return nullptr;
    // The insertion carries only id and position, so record, display mode and placement follow as
    // steps of their own.
    transaction.Add(
        std::make_unique<COpGuitarChordChunkChange>(copy, GuitarChordValues{record_, displayMode_}));
    copy->SetPitch(transaction, GetPlacement());
    map.MapToPastedObject(GetObjectId(), copy);
    return copy;
}
