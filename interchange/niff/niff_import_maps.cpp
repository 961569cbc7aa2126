// The NIFF import of objects spread over several chunks: slurs, tuplets and the syllables of
// lyric texts (ties and trills are kept by their own containers).
#include "interchange/niff/niff_import.h"
#include "interchange/niff/niff_score_builder.h"
#include "interchange/niff/tupl_data.h"
#include "operations/edit_transaction.h"
#include "score/lyric_syllable.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

constexpr int kIdTag = 18;
constexpr int kNodes = 28;
constexpr int kTieDirection = 44;
constexpr int kTupletDescription = 45;
// A lyric text holds its syllables joined by a backslash and a hyphen.
constexpr char kSyllableBreak[] = "\\-";
// The id a hyphenated word without an id of its own is kept under.
constexpr std::uint16_t kWordWithoutId = 0xFFFF;

}  // namespace

// A slur chunk with the nodes tag starts a slur on the chord, one without it ends the slur of the
// same id there. Without an id or a chord the chunk is dropped, as the two ends could not be
// matched.
void CNiffImport::ConvertSlur(Ref chunk, CStemChunk* chord) {
    const Ref id = reader_.FindTag(chunk, kIdTag);
    if (id == CNiffRead::kNone || !chord) return;
    const std::uint16_t key = std::uint16_t(reader_.TagS16(id));
    if (!reader_.HasTag(chunk, kNodes)) {
        slurs_.End(key, chord);
        return;
    }
    const Ref direction = reader_.FindTag(chunk, kTieDirection);
    // The stem decides the direction only when no tag does: a length of 0 or less gives -1. A
    // direction tag overrules it, 1 giving -1 and other values 1.
    int d = chord->GetStemLength() <= 0 ? -1 : 1;
    if (direction != CNiffRead::kNone) d = reader_.TagU8(direction) == 1 ? -1 : 1;
    slurs_.Start(key, chord, d, IsHidden(chunk));
}

// Only collects what the chunk says about a tuplet. Nothing is built until ApplyTuplets runs for
// the next chord that ConvertVoicePass creates.
void CNiffImport::ConvertTuplet(Ref chunk, CTuplData& tuplets) {
    const Ref description = reader_.FindTag(chunk, kTupletDescription);
    const Ref id = reader_.FindTag(chunk, kIdTag);
    const Ref nodes = reader_.FindTag(chunk, kNodes);
    // Both bytes are read before it is known whether the description exists, but each use of them
    // below is behind that check.
    const std::uint8_t first = std::uint8_t(reader_.TagU8(description, 1));
    const std::uint8_t third = std::uint8_t(reader_.TagU8(description, 5));
    if (id == CNiffRead::kNone) {
        // Without an id no later chunk can refer to the tuplet, so it is begun for one chord under
        // the key -1.
        if (description != CNiffRead::kNone) tuplets.Begin(first, third, 1, -1);
        return;
    }
    const std::int32_t key = reader_.TagS16(id);
    if (nodes == CNiffRead::kNone)
        tuplets.Continue(key);
    else if (description != CNiffRead::kNone)
        tuplets.Begin(first, third, std::uint8_t(reader_.TagS16(nodes) & 0xFF), key);
}

void CNiffImport::ApplyTuplets(CStemChunk* chord, CTuplData& tuplets) {
    std::int32_t id = 0;
    // Takes each waiting id in turn. A tuplet whose seen is still 0 is created with this chord,
    // otherwise the chord is added to the one already built.
    while (tuplets.Pop(id)) {
        const CTuplData::data* tuplet = tuplets.Find(id);
        if (!tuplet) continue;
        if (tuplet->seen == 0)
            builder_->CreateTuplet(id, chord, tuplet->first, tuplet->third);
        else
            builder_->ExtendTuplet(id, chord);
    }
}

void CNiffImport::ConvertLyric(Ref chunk, CVerticalEventChunk* slice) {
    const CNiffRead::Fixed f = reader_.GetFixed(chunk);
    const std::size_t width = reader_.OffsetWidth();
    // The fixed part must hold the text's offset and the verse byte right after it, which is read
    // at index width.
    if (!slice || f.size < width + 1) return;
    const std::string text = reader_.GetStringAt(f, 0);
    const int verseByte = int(f.U8(width));
    const Ref id = reader_.FindTag(chunk, kIdTag);
    std::string syllable;
    bool continued = false;
    // A hyphenated word written whole, without an id, goes on under the id its followers carry.
    if (id != CNiffRead::kNone || text.find(kSyllableBreak) != std::string::npos) {
        const std::uint16_t key = id != CNiffRead::kNone ? std::uint16_t(reader_.TagS16(id)) : kWordWithoutId;
        // A chunk with text starts the word, replacing what the id held. One with an id but no
        // text keeps the stored word and takes its next syllable.
        if (!text.empty()) StoreLyricText(key, text);
        syllable = TakeLyricSyllable(key, continued);
    } else {
        syllable = text;
    }
    if (syllable.empty()) return;
    // The verse byte counts from 1.
    const int verse = verseByte > 0 ? verseByte - 1 : 0;
    slice->ChangeLyric(*transaction_, verse, LyricSyllable(syllable, continued ? '-' : ' ', verse));
}

void CNiffImport::StoreLyricText(std::uint16_t id, const std::string& text) { lyrics_[id] = text; }

// Cuts the next syllable off the stored text. For "glo\-ri\-a" the calls give "glo" and "ri" with
// continued set, then "a" with it clear, and the entry is gone.
std::string CNiffImport::TakeLyricSyllable(std::uint16_t id, bool& continued) {
    continued = false;
    const auto it = lyrics_.find(id);
    if (it == lyrics_.end()) return {};
    std::string& text = it->second;
    const std::size_t at = text.find(kSyllableBreak);
    if (at == std::string::npos) {
        // Copied before the erase, since text refers into the entry that is removed.
        std::string syllable = text;
        lyrics_.erase(it);
        return syllable;
    }
    std::string syllable = text.substr(0, at);
    text.erase(0, at + 2);
    continued = true;
    return syllable;
}
