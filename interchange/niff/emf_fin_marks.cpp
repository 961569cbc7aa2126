// Clefs, key and time signatures, jump marks, dynamics, pedal marks, fingerings, breath marks,
// tempo marks, texts, lyrics and guitar chord symbols. X is measured from the current time
// slice, y from the bottom staff line, both in 1/300 inch.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "interchange/niff/emf_fin.h"
#include "interchange/niff/finscore.h"
#include "interchange/niff/niff_types.h"
#include "score/barline.h"
#include "score/guitar_chord_data.h"
#include "symbols/clef.h"
#include "symbols/dynamics.h"
#include "symbols/dynamics_lines.h"
#include "symbols/guitar_chord.h"
#include "symbols/long_chunk.h"
#include "symbols/marks.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/tempo_lines.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"

using namespace niff;

namespace {

// Turns the layout entries of a staff row into NIFF chunks, with a builder for each kind of
// symbol. A builder casts the entry's object, creates a chunk in form_, fills its fields by byte
// offset and then adds tags for place, anchor and visibility. An object of another type makes it
// return 1 with nothing written, so a skipped entry is no failure; 0 is returned when a chunk or
// tag cannot be added. Positions depend on sliceX_ and rowHeight_, which must describe the current
// slice and row beforehand. Lyrics and accelerandos also carry state over to later slices.
constexpr std::uint32_t kAnchorSlice = MakeTypeTag("tmsl");
constexpr std::uint32_t kAnchorGrid = MakeTypeTag("gtgr");
constexpr int kBreathShape = 14;
// Takes the place of a string offset where a chunk has no text of its own: metronome marks and the
// later syllables of a gathered word.
constexpr std::int32_t kNoText = -1;

// Step counts upwards from the bottom line, so 4 is the middle line. Octave separates kinds that
// agree in shape and step: the default, 6 and 7 are all shape 1 on step 2, with octave 0, 1 and 2.
struct ClefShape {
    int shape, step, octave;
};

// An unknown kind falls back to shape 1 on step 2, so a clef is still written for it.
ClefShape ClefShapeOf(int kind) {
    switch (kind) {
        case 2:
            return {2, 6, 0};
        case 3:
            return {3, 2, 0};
        case 4:
            return {3, 4, 0};
        case 5:
            return {3, 6, 0};
        case 6:
            return {1, 2, 1};
        case 7:
            return {1, 2, 2};
        case 8:
            return {2, 6, 1};
        case 9:
            return {2, 6, 2};
        case 10:
            return {4, 4, 0};
        default:
            return {1, 2, 0};
    }
}

// Indexed by the jump's kind. BuildJump checks against the bound 14 and writes 0 outside it, so a
// longer table needs that check changed too.
constexpr int kJumpCodes[14] = {0, 20, 21, 12, 13, 17, 1, 16, 2, 19, 7, 11, 15, 0};
// Kinds 1 and 2 map to 17 and 19, the codes BuildCrescendoText writes for a crescendo and a
// decrescendo; keep the two places in step.
constexpr int kDynamicsCodes[16] = {0, 17, 19, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 1, 10, 20};
constexpr const char* kTempoWords[11] = {"",        "Lento",      "Largo",  "Adagio",      "Andante",
                                         "Allegro", "Allegretto", "Presto", "Prestissimo", "a tempo",
                                         ""};

}  // namespace

int CEMF_FIN::BuildClef(int entry) {
    const auto* clef = dynamic_cast<const CClefChunk*>(cursor_.GetEntry(entry)->object);
    if (!clef) return 1;
    const ClefShape s = ClefShapeOf(clef->GetKind());
    chunk* c = form_->New<chk_Clef>();
    if (!c) return 0;
    c->SetU8(0, std::uint32_t(s.shape));
    c->SetU8(1, std::uint32_t(s.step));
    c->SetU8(2, std::uint32_t(s.octave));
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    // The reference point lies at a fraction of the box height that depends on the shape. For a
    // box from 100 to 200, shape 1 gives y 161, shape 2 gives 131 and the others 150.
    const double f = s.shape == 1 ? 0.616 : s.shape == 2 ? 0.313 : 0.5;
    const std::int32_t y = r.top + std::int32_t((r.bottom - r.top) * f);
    if (!AddAbsPlace(c, (r.left + r.right) / 2 - sliceX_, y - rowHeight_)) return 0;
    if (clef->GetPosition() != 0 && !AddFlag(c, 38)) return 0;
    return AddInvisible(c, clef->IsFlagged()) ? 1 : 0;
}

// Sets no signature code, so the chunk keeps the value it was created with. It is placed at the
// right edge of the entry, whereas BuildKeySignature uses the left edge of the signature itself.
int CEMF_FIN::BuildKeysAfterClef(int entry) {
    chunk* c = form_->New<chk_KeySgn>();
    if (!c) return 0;
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    return AddAbsPlace(c, r.right - sliceX_, -rowHeight_) ? 1 : 0;
}

int CEMF_FIN::BuildKeySignature(int entry) {
    const auto* key = dynamic_cast<const CKeySignatureChunk*>(cursor_.GetEntry(entry)->object);
    if (!key) return 1;
    const int count = key->GetCount();
    // One byte holds both count and direction: 0 for no accidentals, the plain count for sharps,
    // the count plus 7 for flats. Three sharps give 3 and three flats give 10. A count above 7
    // would run into the flat codes.
    const int code = count == 0 ? 0 : count + (key->GetKind() == CKeySignatureChunk::kFlats ? 7 : 0);
    chunk* c = form_->New<chk_KeySgn>();
    if (!c) return 0;
    c->SetU8(0, std::uint32_t(code));
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    return AddAbsPlace(c, r.left - sliceX_, -rowHeight_) ? 1 : 0;
}

int CEMF_FIN::BuildTimeSignature(int entry) {
    const auto* time = dynamic_cast<const CTimeSignatureChunk*>(cursor_.GetEntry(entry)->object);
    if (!time) return 1;
    const int t = time->GetNumerator();
    const int b = time->GetDenominator();
    chunk* c = form_->New<chk_TimeSgn>();
    if (!c) return 0;
    // A zero denominator marks a signature drawn as a symbol. The chunk then gets 0xFF or 0xFE
    // with 0xFF instead of numbers, while the clock below takes the numerator for both parts: 4
    // counts as 4/4 and 2 as 2/2.
    if (b == 0) {
        c->SetU8(0, t == 4 ? 0xFF : 0xFE);
        c->SetU8(1, 0xFF);
    } else {
        c->SetU8(0, std::uint32_t(t));
        c->SetU8(1, std::uint32_t(b));
    }
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    if (!AddAbsPlace(c, (r.left + r.right) / 2 - sliceX_, -rowHeight_)) return 0;
    // A signature of no beats would stop the clock: the meter stays.
    if (t > 0) state_->timeSignature = Rational(t, b == 0 ? t : b);
    return 1;
}

int CEMF_FIN::BuildJump(int entry) {
    const LayoutEntry* e = cursor_.GetEntry(entry);
    const auto* jump = dynamic_cast<const CJumpChunk*>(e->object);
    if (!jump) return 1;
    const int kind = jump->GetKind();
    chunk* c = form_->New<chk_RepeatSign>();
    if (!c) return 0;
    c->SetU16(0, std::uint32_t(kind >= 0 && kind < 14 ? kJumpCodes[kind] : 0));
    c->SetU8(2, 6);
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    // x comes from the entry's own reference position, not from the left edge of its box as for
    // dynamics and pedals; y is the top of the box.
    if (!AddAbsPlace(c, LayoutCursor::Scale(e->x, kFileUnits) - sliceX_, r.top - rowHeight_)) return 0;
    return AddInvisible(c, jump->IsFlagged()) ? 1 : 0;
}

int CEMF_FIN::BuildDynamics(int entry) {
    const auto* mark = dynamic_cast<const CSimpleMeasureChunk*>(cursor_.GetEntry(entry)->object);
    if (!mark) return 1;
    const int kind = mark->GetKind();
    chunk* c = form_->New<chk_Dynamic>();
    if (!c) return 0;
    c->SetU8(0, std::uint32_t(kind >= 0 && kind < 16 ? kDynamicsCodes[kind] : 0));
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    if (!AddAbsPlace(c, r.left - sliceX_, r.bottom - rowHeight_)) return 0;
    return AddInvisible(c, mark->IsFlagged()) ? 1 : 0;
}

int CEMF_FIN::BuildCrescendoText(int entry) {
    CLongChunkData* line = LayoutCursor::SpanOf(cursor_.GetEntry(entry)->object);
    if (!line) return 1;
    const int kind = line->GetKind();
    // Hairpin kinds and the like are not words, so they return 0 before any chunk is created.
    if (kind != CDynamicsChunkData::kCrescendo && kind != CDynamicsChunkData::kDecrescendo) return 0;
    chunk* c = form_->New<chk_Dynamic>();
    if (!c) return 0;
    c->SetU8(0, kind == CDynamicsChunkData::kCrescendo ? 17 : 19);
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    if (!AddAbsPlace(c, r.left - sliceX_, r.bottom - rowHeight_)) return 0;
    return AddInvisible(c, line->IsFlagged()) ? 1 : 0;
}

int CEMF_FIN::BuildPedal(int entry) {
    const auto* mark = dynamic_cast<const CSimpleMeasureChunk*>(cursor_.GetEntry(entry)->object);
    if (!mark) return 1;
    chunk* c = form_->New<chk_PedalPiano>();
    if (!c) return 0;
    c->SetU8(0, mark->GetKind() == 1 ? 1 : 2);
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    if (!AddAbsPlace(c, r.left - sliceX_, r.bottom - rowHeight_)) return 0;
    return AddInvisible(c, mark->IsFlagged()) ? 1 : 0;
}

int CEMF_FIN::BuildFingering(int entry) {
    const auto* mark = dynamic_cast<const CSimpleMeasureChunk*>(cursor_.GetEntry(entry)->object);
    if (!mark) return 1;
    chunk* c = form_->New<chk_Fingering>();
    if (!c) return 0;
    // Kinds count from 0 and the chunk from 1, so kind 0 is written as 1.
    c->SetU8(0, std::uint32_t(mark->GetKind() + 1));
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    // The anchor ties the mark to the time slice, from which its x is measured, and not to
    // whatever note or stem was written last.
    if (!AddAnchor(c, kAnchorSlice) || !AddAbsPlace(c, r.left - sliceX_, r.bottom - rowHeight_)) return 0;
    return AddInvisible(c, mark->IsFlagged()) ? 1 : 0;
}

// A breath mark travels as a rest chunk with a shape of its own. It leaves state_ alone, so the
// clock does not move.
int CEMF_FIN::BuildBreath(int entry) {
    const auto* mark = dynamic_cast<const CChunk*>(cursor_.GetEntry(entry)->object);
    if (!mark) return 1;
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    const double h = rowHeight_;
    const std::int32_t m = (r.top + r.bottom) / 2;
    // The staff height h spans 8 steps, so h / 8 is one step, and h / 16 adds half a step for
    // rounding. With h 80 and m 40 this is 45 / 10, cut to 4, the middle line; m 0 gives 8, the
    // top line. A zero height would divide by zero, hence the test.
    const int step = h > 0 ? int((h / 16 + h - m) / (h / 8)) : 0;
    chunk* c = form_->New<chk_Rest>();
    if (!c) return 0;
    c->SetU8(0, kBreathShape);
    // The step is stored as a signed byte, so -1 goes out as 255.
    c->SetU8(1, std::uint32_t(std::uint8_t(std::int8_t(step))));
    // BuildRest puts the denominator of the duration at this offset; a breath mark sets it to 1
    // and leaves the numerator as created.
    c->SetU16(4, 1);
    if (!AddAbsPlace(c, (r.left + r.right) / 2 - sliceX_, m - rowHeight_)) return 0;
    return AddInvisible(c, mark->IsFlagged()) ? 1 : 0;
}

// Common end of metronome marks, tempo words and accelerandos. Callers with words pass zeros for
// the numbers, and BuildTempoMark passes kNoText for the words.
int CEMF_FIN::WriteTempo(int entry, std::int32_t text, std::int32_t numerator, std::int32_t denominator,
                         std::int32_t bpm) {
    chunk* c = longForm_ ? static_cast<chunk*>(form_->New<chk_lTempo>())
                         : static_cast<chunk*>(form_->New<chk_Tempo>());
    if (!c) return 0;
    // The text offset comes first and its width depends on the long or short form, so the three
    // numbers are placed relative to it. With a width of 4 they lie at 4, 6 and 8.
    const std::size_t w = OffsetWidth();
    SetOffset(c, 0, text);
    c->SetU16(w, std::uint32_t(numerator));
    c->SetU16(w + 2, std::uint32_t(denominator));
    c->SetU16(w + 4, std::uint32_t(bpm));
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    if (!AddAbsPlace(c, r.left - sliceX_, r.bottom - rowHeight_)) return 0;
    const auto* object = dynamic_cast<const CChunk*>(cursor_.GetEntry(entry)->object);
    // An object that is not a CChunk counts as visible.
    return AddInvisible(c, object && object->IsFlagged()) ? 1 : 0;
}

int CEMF_FIN::BuildTempoMark(int entry) {
    const auto* mark = dynamic_cast<const CTempoMarkChunk*>(cursor_.GetEntry(entry)->object);
    if (!mark) return 1;
    std::int32_t numerator = 0, denominator = 0, unit = 0, dots = 0, bpm = 0;
    mark->GetBeatFraction(numerator, denominator);
    mark->GetTempo(unit, dots, bpm);
    return WriteTempo(entry, kNoText, numerator, denominator, bpm);
}

int CEMF_FIN::BuildTempoWord(int entry) {
    const auto* mark = dynamic_cast<const CSimpleMeasureChunk*>(cursor_.GetEntry(entry)->object);
    if (!mark) return 1;
    const int kind = mark->GetKind();
    // A kind outside the table still gets a text, the empty one, so the mark keeps its place.
    return WriteTempo(entry, AddString(kind >= 0 && kind <= 10 ? kTempoWords[kind] : ""), 0, 0, 0);
}

// Writes the mark at the current slice or leaves it for the next column, whichever is nearer to
// its left edge. With the slice at 100, the mark at 180 and the next column at 220, 40 is less
// than 80 and the entry index is queued. On a tie, or without a later column, it is written now.
int CEMF_FIN::BuildAccelerando(int entry) {
    const LayoutEntry* e = cursor_.GetEntry(entry);
    const int column = cursor_.FindNext(tags::kVertical, entry);
    if (const LayoutEntry* next = cursor_.GetEntry(column)) {
        const std::int64_t left = LayoutCursor::Scale(e->left, kFileUnits);
        const std::int64_t there = LayoutCursor::Scale(next->left, kFileUnits);
        if (std::llabs(there - left) < std::llabs(std::int64_t(sliceX_) - left)) {
            pendingAccelerandos_.push_back(entry);
            return 1;
        }
    }
    return WriteAccelerando(entry);
}

// Separate from BuildAccelerando so that a queued entry can be written without being queued again.
// Its x is then measured from the sliceX_ in force at that moment.
int CEMF_FIN::WriteAccelerando(int entry) {
    CLongChunkData* line = LayoutCursor::SpanOf(cursor_.GetEntry(entry)->object);
    if (!line) return 1;
    const int kind = line->GetKind();
    const char* text = kind == CAccelerandoChunkData::kAccelerando   ? "accel."
                       : kind == CAccelerandoChunkData::kDecelerando ? "decel."
                       : kind == CAccelerandoChunkData::kRitenuto    ? "rit."
                                                                     : "";
    return WriteTempo(entry, AddString(text), 0, 0, 0);
}

int CEMF_FIN::BuildText(int entry) {
    const auto* text = dynamic_cast<const CTextChunk*>(cursor_.GetEntry(entry)->object);
    if (!text) return 1;
    const TextBlock block = text->GetTextStyle();
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    const int n = int(block.lines.size());
    // Dividing by n + 1 leaves a gap above the first line and below the last: two lines in a box
    // 90 high sit 30 and 60 below its top. With no lines the divisor is 1 and the loop writes
    // nothing.
    const std::int32_t step = (r.bottom - r.top) / (n + 1);
    for (int i = 0; i < n; ++i) {
        chunk* c = longForm_ ? static_cast<chunk*>(form_->New<chk_lText>())
                             : static_cast<chunk*>(form_->New<chk_Text>());
        if (!c) return 0;
        SetOffset(c, 0, AddString(block.lines[std::size_t(i)]));
        if (!AddAbsPlace(c, r.left - sliceX_, r.top + (i + 1) * step - rowHeight_)) return 0;
        if (!AddInvisible(c, text->IsFlagged())) return 0;
        // With the top bit set, the style index is not passed on and the line goes out without a
        // font tag.
        if (!(block.styleIndex & 0x8000) && !AddWord(c, 13, block.styleIndex)) return 0;
    }
    return 1;
}

// The name gets no placement; flag 41 is what distinguishes this chunk from those of BuildText.
int CEMF_FIN::BuildStaffName(const std::string& name) {
    chunk* c = longForm_ ? static_cast<chunk*>(form_->New<chk_lText>())
                         : static_cast<chunk*>(form_->New<chk_Text>());
    if (!c) return 0;
    SetOffset(c, 0, AddString(name));
    return AddFlag(c, 41) ? 1 : 0;
}

// Text may be kNoText for a syllable whose word was written earlier. Nodes is tagged only above 1,
// so just the first chunk of a longer word carries the count.
int CEMF_FIN::WriteLyric(std::int32_t text, int line, std::int16_t id, int nodes, bool withId,
                         bool withFont) {
    chunk* c = longForm_ ? static_cast<chunk*>(form_->New<chk_lLyric>())
                         : static_cast<chunk*>(form_->New<chk_Lyric>());
    if (!c) return 0;
    SetOffset(c, 0, text);
    // In a NIFF file every chunk of a word carries the line's verse number.
    c->SetU8(OffsetWidth(), std::uint32_t(ffin_ ? line : line + 1));
    if (!AddAnchor(c, kAnchorSlice)) return 0;
    if (withId && !AddWord(c, 18, id)) return 0;
    if (nodes > 1 && !AddWord(c, 28, nodes)) return 0;
    if (withFont && !AddWord(c, 13, 1)) return 0;
    return 1;
}

// Writes the syllables of one slice. A hyphenated word is gathered ahead and written whole with
// its first syllable; verse.gathered then counts the slices whose syllables are already covered.
// That count holds only if this method runs for those slices in row order.
int CEMF_FIN::BuildLyrics(int entry) {
    const auto* slice = dynamic_cast<const CVerticalEventChunk*>(cursor_.GetEntry(entry)->object);
    if (!slice) return 1;
    const int lines = slice->GetLyricCount();
    for (int b = 0; b < lines; ++b) {
        const LyricSyllable syllable = slice->GetLyric(b);
        if (b >= kLyricVerses) {
            // Lines beyond the verses the exporter follows: each syllable stands alone.
            if (!syllable.empty && !WriteLyric(AddString(syllable.text), b, -1, 1, false, true)) return 0;
            continue;
        }
        Verse& verse = verses_[std::size_t(b)];
        if (syllable.empty) {
            verse.gathered = 0;
            continue;
        }
        if (verse.gathered > 0) {
            // Part of a word already written with its first syllable.
            --verse.gathered;
            if (!WriteLyric(kNoText, b, ffin_ ? verse.id : -1, 1, true, false)) return 0;
            continue;
        }
        std::string text = syllable.text;
        int nodes = 1;
        // For "glo-", "ri-", "a" the text becomes glo\-ri\-a with nodes 3, and the next two slices
        // write chunks without text. In lyricHyphenMode_ nothing is gathered and each syllable
        // goes out by itself.
        if (syllable.separator == '-' && !lyricHyphenMode_) {
            for (int j = cursor_.FindNext(tags::kVertical, entry); j >= 0;
                 j = cursor_.FindNext(tags::kVertical, j)) {
                const auto* next = dynamic_cast<const CVerticalEventChunk*>(cursor_.GetEntry(j)->object);
                // Grace columns are stepped over, so a word continues across them and they are not
                // counted as nodes.
                if (!next || next->IsGrace()) continue;
                const LyricSyllable more = next->GetLyric(b);
                if (more.empty) break;
                text += "\\-" + more.text;
                ++nodes;
                if (more.separator != '-') break;
            }
        }
        // A new id is drawn only for a word of several syllables; the later ones read it back from
        // verse.id.
        if (ffin_ && nodes > 1) verse.id = NewId();
        verse.gathered = nodes - 1;
        const int written = ffin_ ? nodes : 1;
        const bool withId = written > 1 || lyricHyphenMode_;
        if (!WriteLyric(AddString(text), b, ffin_ ? verse.id : -1, written, withId, true)) return 0;
    }
    // Verses this slice does not reach count as empty, so a word gathered there ends and cannot
    // swallow a later syllable.
    for (int b = lines; b < kLyricVerses; ++b) verses_[std::size_t(b)].gathered = 0;
    return 1;
}

// Writes a chord name alone, or a fret grid followed by the name. The name comes second because
// its anchor refers to the grid before it.
int CEMF_FIN::BuildGuitarChord(int entry) {
    const auto* chord = dynamic_cast<const CGuitarChordChunk*>(cursor_.GetEntry(entry)->object);
    if (!chord) return 1;
    std::string name = chord->GetChordName();
    // Each small b becomes @, the flat sign in the written name: Bb7 turns into B@7, as the
    // capital is untouched.
    std::replace(name.begin(), name.end(), 'b', '@');
    const CGuitarChunkData& record = chord->GetRecord();
    // The high four bits count the strings and the low four go into the grid's first byte. Size
    // 0x64 means six strings and a first byte of 4; size 0 means there is no grid.
    const int g = record.size;
    const CRect r = cursor_.EntryRect(entry, kFileUnits);
    auto symbol = [&](std::uint32_t anchor, bool placed) {
        chunk* c = longForm_ ? static_cast<chunk*>(form_->New<chk_lChordSymbol>())
                             : static_cast<chunk*>(form_->New<chk_ChordSymbol>());
        if (!c) return false;
        SetOffset(c, 0, AddString(name));
        if (!AddAnchor(c, anchor)) return false;
        if (placed && !AddAbsPlace(c, r.left - sliceX_, r.bottom - rowHeight_)) return false;
        return AddInvisible(c, chord->IsFlagged());
    };
    if (g == 0) return symbol(kAnchorSlice, true) ? 1 : 0;

    std::string grid;
    std::string fingers;
    for (int i = 0; i < (g >> 4); ++i) {
        const std::uint16_t w = record.strings[i];
        if (ffin_ && (w & CGuitarChunkData::kMarkMuted)) {
            grid += "10";
        } else if ((w & CGuitarChunkData::kMarkMask) == CGuitarChunkData::kMarkPlayed) {
            const int fret = w & CGuitarChunkData::kFretMask;
            // Since 0 stands for a string without a played mark, a played string at fret 0 is
            // written as 9.
            grid += std::to_string(fret == 0 ? 9 : fret);
        } else {
            grid += "0";
        }
        if (ffin_ && (w & CGuitarChunkData::kBarreStart)) {
            char item[16];
            // A barre item holds the string index, the top four bits of the word in hex and the
            // next four in decimal: index 1 with 5 and 1 gives \151. The items are collected apart
            // so that they follow the marks of all strings.
            std::snprintf(item, sizeof item, "\\%d%x%d", i, unsigned(w >> 12), unsigned((w >> 8) & 15));
            fingers += item;
        }
    }
    grid += fingers;
    if (ffin_ && (record.baseFret & 0x0F) > 1) grid += "/" + std::to_string(record.baseFret & 0x0F);
    // Only the hex digits of the barre items can be letters, so this changes nothing else.
    for (char& ch : grid) ch = char(std::toupper(static_cast<unsigned char>(ch)));

    chunk* c = longForm_ ? static_cast<chunk*>(form_->New<chk_lGuitarGrid>())
                         : static_cast<chunk*>(form_->New<chk_GuitarGrid>());
    if (!c) return 0;
    c->SetU8(0, std::uint32_t(g & 15));
    c->SetU8(1, std::uint32_t(g >> 4));
    SetOffset(c, 2, AddString(grid));
    if (!AddAbsPlace(c, r.left - sliceX_, r.bottom - rowHeight_)) return 0;
    if (!AddInvisible(c, chord->IsFlagged())) return 0;
    return symbol(kAnchorGrid, false) ? 1 : 0;
}
