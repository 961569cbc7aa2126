// Lyric lines under a stave: each word to the slice above it, as a syllable of the stave's next
// verse with its hyphen or extender.
#include <climits>

#include "operations/properties.h"
#include "recognition/builder/page_layout.h"
#include "recognition/builder/score_builder.h"
#include "recognition/text/text_recognizer.h"
#include "score/lyric_syllable.h"
#include "score/measure.h"
#include "symbols/slice.h"

namespace {

// Only the unaccented letters A to Z count, in either case.
bool HoldsLetter(const std::string& text) {
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return false;
}

bool Contains(std::int32_t left, std::int32_t right, std::int32_t x) { return left <= x && x <= right; }

// A slice without recognised voices has no image extent.
bool HasExtent(const CVerticalEventChunk* slice) { return slice->GetImageLeft() != INT_MAX; }

// The measure parameter that holds the vertical position of the measure's first lyric line.
constexpr int kLyricPositionParam = 3;

}  // namespace

// The first pass looks for a slice that covers the word's centre or its left quarter point: a word
// from 100 to 180 is tested at 140 and 120. The second serves words wider than the slice or set
// beside it, and takes the first slice whose middle lies within the word.
CVerticalEventChunk* CTextRecognizer::FindSliceForWord(const std::vector<CMeasureChunk*>& slices,
                                                       const CTextChar& word) {
    const std::int32_t centre = (word.left + word.right) / 2;
    const std::int32_t quarter = (word.right + 3 * word.left) / 4;
    for (CMeasureChunk* chunk : slices) {
        auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
        if (!slice || !HasExtent(slice)) continue;
        const std::int32_t left = slice->GetImageLeft(), right = slice->GetImageRight();
        if (Contains(left, right, centre) || Contains(left, right, quarter)) return slice;
        // Counts on slices ordered from left to right: once one starts beyond the centre, later
        // ones cannot cover either point.
        if (left > centre) break;
    }
    for (CMeasureChunk* chunk : slices) {
        auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
        if (!slice || !HasExtent(slice)) continue;
        const std::int32_t middle = (slice->GetImageLeft() + slice->GetImageRight()) / 2;
        if (Contains(word.left, word.right, middle)) return slice;
    }
    return nullptr;
}

bool CTextRecognizer::EmitLyrics(CTextWordLine& line, int y, const ILocatedSymbols* container) {
    if (!builder_->TrySeekMeasureByX(0, y)) return false;
    CPositionedItem* stave = builder_->GetCursorMeasure(0);
    if (!stave) return false;
    if (!ly::ProgramSettingBoolOr(kOutsideLyricsSetting, false) && stave->IsLast()) return false;
    const int staveHeight = stave->bottom - stave->top;
    // The first verse may lie up to three stave heights below the stave, a further one two heights
    // below the previous verse. For a stave from 100 to 140 the limit is 260; after a verse at 200
    // it is 280.
    const int limit =
        stave->lyricLines == 0 ? stave->bottom + 3 * staveHeight : stave->lastLyricY + 2 * staveHeight;
    if (y > limit) return false;

    bool letters = false;
    for (const CTextChar& word : line.words) letters = letters || HoldsLetter(word.text);
    // A line of numbers (fingering, figures) under the stave is swallowed.
    if (!letters) return true;

    std::vector<CTextChar*> words;
    for (CTextChar& word : line.words)
        if (!word.used && !(container && container->IsClaimed(WordRect(word)))) words.push_back(&word);
    // The verse index counts from 0 and is taken before the increment. The verse is counted even
    // if none of its words finds a slice.
    const int verse = stave->lyricLines;
    ++stave->lyricLines;
    stave->lastLyricY = y;

    std::vector<CMeasureChunk*> slices;
    builder_->GatherMeasureObjects(slices, 0);
    CVerticalEventChunk* firstSlice = nullptr;
    for (std::size_t i = 0; i < words.size(); ++i) {
        CTextChar& word = *words[i];
        word.used = true;
        char separator = ' ';
        // A hyphen or underscore read as a word of its own becomes the separator of the word
        // before it and is skipped: "glo", "-", "ri" gives "glo" with '-', then "ri".
        if (i + 1 < words.size() && (words[i + 1]->text == "-" || words[i + 1]->text == "_")) {
            separator = words[i + 1]->text[0];
            words[++i]->used = true;
        }
        CVerticalEventChunk* slice = FindSliceForWord(slices, word);
        if (!slice) continue;
        std::string text = word.text;
        // An underscore joined to the word is cut off and becomes its separator, and the next
        // slice, if there is one, gets an "_" syllable in the same verse to carry the extender on.
        if (!text.empty() && text.back() == '_') {
            text.pop_back();
            separator = '_';
            if (CVerticalEventChunk* next = slice->GetNext(false, false))
                next->SetLyric(LyricSyllable("_", ' ', verse), verse);
        }
        slice->SetLyric(LyricSyllable(text, separator, verse), verse);
        if (!firstSlice) firstSlice = slice;
    }

    // Only the first verse sets the lyric position. It is stored in the nearest measure, going
    // back from the first syllable's, that IsPageSystem accepts; if the walk runs out of measures,
    // nothing is stored.
    if (verse == 0 && firstSlice) {
        CMeasure* measure = firstSlice->GetMeasure();
        while (measure && !builder_->IsPageSystem(measure)) measure = measure->GetPrevInStaff();
        if (measure)
            measure->SetParamValue(kLyricPositionParam,
                                   CScoreBuilder::StavePosition(*stave, y) | CScoreBuilder::kPositionFlag);
    }
    return true;
}
