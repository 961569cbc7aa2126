/*
 * Works in two phases joined by the reader's word lines. RecognizePageText cuts the page into
 * bands above, between and below the staves, feeds their components to the reader and, after the
 * last band, has it build lines and words. EmitAll then offers each word line to chord names,
 * musical terms, lyrics and plain text, in that order; terms or lyrics can end the line's way. The
 * stages share the used flag of the words, by which a later stage passes over what an earlier one
 * took. Reading therefore has to be complete before anything is emitted.
 */
#include "recognition/text/text_recognizer.h"

#include <algorithm>
#include <memory>
#include <new>

#include "images/raster_image.h"
#include "operations/properties.h"
#include "platform/progress.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/component_list.h"
#include "recognition/driver/image.h"
#include "recognition/driver/page_job.h"
#include "recognition/driver/stave_list.h"
#include "recognition/text/chord_symbol.h"
#include "recognition/text/musical_terms.h"
#include "recognition/text/text_reader.h"

namespace {

bool Setting(std::int32_t id, bool fallback) { return ly::ProgramSettingBoolOr(id, fallback); }

const StaveColumn& FirstColumn(const StaveRecord& stave) { return stave.columns[0]; }
const StaveColumn& LastColumn(const StaveRecord& stave) {
    // The clamp keeps the index inside the table: a count of 0 gives the first column, one beyond
    // kColumns the last.
    return stave.columns[std::clamp(stave.columnCount - 1, 0, StaveRecord::kColumns - 1)];
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string Trimmed(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

RECT Union(const RECT& a, const RECT& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

}  // namespace

RECT CTextRecognizer::WordRect(const CTextChar& word) {
    return RECT{word.left, word.top, word.right, word.bottom};
}

CTextRecognizer::CTextRecognizer(CScoreBuilder* builder)
    : builder_(builder), reader_(std::make_unique<CTextReader>()) {}

CTextRecognizer::~CTextRecognizer() = default;

// ---------------------------------------------------------------- reading

void CTextRecognizer::BuildTextRegions(const StaveList& staves, int width, int height) {
    regions_.clear();
    const int count = std::clamp(staves.count, 0, kMaxStaves);
    if (count == 0) return;
    const StaveRecord& first = staves.staves[0];
    // The top band reaches down to the lower end of the stave's first line, so that on a sloping
    // stave the text above either end is covered: ends at 200 and 208 give 208.
    regions_.push_back(RECT{0, 0, width, std::max(FirstColumn(first).y[0], LastColumn(first).y[0])});
    // N staves give N + 1 bands. Staves that overlap in height can produce a band whose bottom is
    // not below its top; RecognizePageText passes over it.
    for (int i = 0; i + 1 < count; ++i) {
        const StaveRecord& a = staves.staves[i];
        const StaveRecord& b = staves.staves[i + 1];
        regions_.push_back(RECT{std::min(FirstColumn(a).x, FirstColumn(b).x),
                                std::min(FirstColumn(a).y[4], LastColumn(a).y[4]),
                                std::max(LastColumn(a).x, LastColumn(b).x), FirstColumn(b).y[0]});
    }
    const StaveRecord& last = staves.staves[count - 1];
    regions_.push_back(RECT{0, std::max(FirstColumn(last).y[4], LastColumn(last).y[4]), width, height});
}

void CTextRecognizer::RecognizePageText(const RecogPageJob& job, const StaveList& staves,
                                        CProgressJob* progress, int /*resolution*/) {
    RecognizePageText(job.image, staves, progress);
}

void CTextRecognizer::RecognizePageText(const ly::RasterImage* page, const StaveList& staves,
                                        CProgressJob* progress) {
    // When there is no page or the setting is off, the regions and the reader's word lines stay as
    // they were.
    if (!page || !Setting(kTextSetting, true)) return;
    const int width = ly::GetImageWidth(page), height = ly::GetImageHeight(page);
    BuildTextRegions(staves, width, height);
    // One step is planned for each region, so Step is called for skipped bands too.
    if (progress) progress->PushStage(int(regions_.size()));
    for (const RECT& region : regions_) {
        // Only the part of the band on the page is read, at its own page position.
        const RECT band{std::max<LONG>(region.left, 0), std::max<LONG>(region.top, 0),
                        std::min<LONG>(region.right, width), std::min<LONG>(region.bottom, height)};
        if (region.bottom > region.top && band.right > band.left && band.bottom > band.top) {
            try {
                std::unique_ptr<ly::RasterImage, void (*)(ly::RasterImage*)> crop(
                    ly::CropImage(page, band.left, band.top, band.right - band.left, band.bottom - band.top),
                    ly::FreeImage);
                if (crop) {
                    auto copy = std::make_unique<CImage>(crop.get());
                    // The crop is freed as soon as it is copied, so that two images of the band
                    // are not held during labelling.
                    crop.reset();
                    CComponentList components;
                    components.SetImage(copy.release());
                    components.GetFirst();
                    for (const CComponentLine& line : components.Lines())
                        for (const CComponentRecord& c : line.components) {
                            // The measure is the page width, not the band's: on a page 2000 pixels
                            // wide, a component of 1000 or more is taken for something other than
                            // a character.
                            if (c.width >= width / 2) continue;
                            // A component's own image holds its ink as clear bits.
                            c.image->Invert();
                            CTextChar scratch;
                            // Component positions are relative to the band, and the reader expects
                            // page pixels with right and bottom inclusive. With the band at 100, a
                            // component from 20 to an exclusive 35 is passed as 120 to 134.
                            reader_->ReadComponent(c.image.get(), band.left + c.left, band.top + c.top,
                                                   band.left + c.Right() - 1, band.top + c.Bottom() - 1,
                                                   &scratch);
                        }
                }
            } catch (const std::bad_alloc&) {
                // A band that cannot be copied or labelled yields no words.
            }
            // Has to follow the band's components, because it drops border marks from what they
            // added. It gets the region before clipping to the page.
            reader_->SetRegion(region.left, region.top, region.right, region.bottom);
        }
        if (progress) progress->Step();
    }
    // Runs once, after every band, since line building sorts and ranks the lines of the whole
    // page.
    reader_->BuildLinesAndWords();
    if (progress) progress->PopStage();
}

// ---------------------------------------------------------------- routing

void CTextRecognizer::EmitAll(const ILocatedSymbols* container) {
    for (CTextWordLine& line : reader_->WordLines()) EmitLine(line, container);
}

// Chord names only mark words and let the line go on. If they took every word, EmitLineAsTerms
// finds nothing unused and answers true, which ends the line here.
void CTextRecognizer::EmitLine(CTextWordLine& line, const ILocatedSymbols* container) {
    if (line.words.empty()) return;
    const CTextChar& first = line.words.front();
    const bool italic = first.IsItalic();
    const int h = reader_->LineHeight(first.lineId);
    const int y = reader_->LineStartY(first.lineId);
    if (Setting(kChordNamesSetting, false)) EmitChordSymbols(line, y, container);
    if (EmitLineAsTerms(line, y, container)) return;
    if (EmitLyrics(line, y, container)) return;
    EmitText(line, y, h, italic, container);
}

void CTextRecognizer::EmitText(CTextWordLine& line, int y, int height, bool italic,
                               const ILocatedSymbols* container) {
    builder_->SeekMeasureByRect(0, y);
    int tallest = 0;
    for (const CTextChar& w : line.words) tallest = std::max(tallest, w.bottom - w.top);
    // Words further apart than twice the tallest word's height belong to separate phrases: with a
    // height of 20, a gap of 41 starts a new one.
    const int gapLimit = 2 * tallest;
    std::string phrase;
    RECT box{};
    for (CTextChar& word : line.words) {
        if (word.used) continue;
        RECT rect = WordRect(word);
        if (container && (container->IsClaimed(rect) || container->IsBesideChordSymbol(rect) ||
                          container->FindGuitarFrame(rect)))
            continue;
        // FindGuitarFrame takes the rectangle by reference and may overwrite it, so the word's own
        // box is fetched again.
        rect = WordRect(word);
        if (!phrase.empty() && word.left - box.right > gapLimit) {
            FlushPhrase(phrase, box, height, italic, container);
            phrase.clear();
        }
        // With an empty phrase, box still holds the previous phrase's extent and must be replaced,
        // not extended.
        box = phrase.empty() ? rect : Union(box, rect);
        phrase += word.text + " ";
        word.used = true;
    }
    if (!phrase.empty()) FlushPhrase(phrase, box, height, italic, container);
}

void CTextRecognizer::FlushPhrase(std::string phrase, const RECT& box, int height, bool italic,
                                  const ILocatedSymbols* container) {
    // EmitText adds a blank after each word; the trailing one would spoil the comparison with "3"
    // and the term lookup.
    phrase = Trimmed(phrase);
    // A lone 3 is the number of a triplet.
    if (phrase.empty() || phrase == "3") return;
    if (RouteWord(phrase, box, container)) return;
    builder_->AddText(0, box, phrase, 2 * height, italic);
}

// Tries the longest run of unused words first and shortens it from the right until it is a term. A
// word that starts no term stays unused and makes the answer false, but the words after it are
// still tried, so a line can yield terms and then go on to lyrics or plain text.
bool CTextRecognizer::EmitLineAsTerms(CTextWordLine& line, int y, const ILocatedSymbols* container) {
    builder_->SeekMeasureByRect(0, y);
    std::vector<CTextChar>& words = line.words;
    bool allTerms = true;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].used) continue;
        // The longest run of unused words from here that is a term ("D.S. Al Coda" before "D.S.").
        std::size_t end = i;
        while (end < words.size() && !words[end].used) ++end;
        bool routed = false;
        for (std::size_t last = end; last > i && !routed; --last) {
            std::string text;
            RECT box = WordRect(words[i]);
            for (std::size_t k = i; k < last; ++k) {
                text += (k > i ? " " : "") + words[k].text;
                box = Union(box, WordRect(words[k]));
            }
            if (!LookupMusicalTerm(text, nullptr, nullptr)) continue;
            RouteWord(text, box, container);
            for (std::size_t k = i; k < last; ++k) words[k].used = true;
            // The loop's own increment then moves on to the first word after the run: a run of
            // words 0 to 2 has last 3, leaves i at 2 and continues at 3.
            i = last - 1;
            routed = true;
        }
        if (!routed) allTerms = false;
    }
    return allTerms;
}

void CTextRecognizer::EmitChordSymbols(CTextWordLine& line, int y, const ILocatedSymbols* container) {
    // If no measure is found for this height, no word is marked and the line goes on to the other
    // stages.
    if (!builder_->TrySeekMeasureByRect(0, y)) return;
    for (CTextChar& word : line.words) {
        if (word.used) continue;
        RECT rect = WordRect(word);
        if (container && (container->IsBesideChordSymbol(rect) || container->FindGuitarFrame(rect))) continue;
        CGuitarChunkData record;
        record.Clear();
        if (!ParseChordSymbol(word.text, record)) continue;
        // The box is taken afresh from the word because FindGuitarFrame may have changed rect.
        builder_->AddGuitarChord(0, WordRect(word), record, true, nullptr);
        word.used = true;
    }
}

bool CTextRecognizer::RouteWord(const std::string& text, const RECT& rect, const ILocatedSymbols* container) {
    TypeTag tag = 0;
    std::int32_t kind = 0;
    if (!LookupMusicalTerm(text, &tag, &kind)) return false;
    // The cursor is sought by the middle of the word's height for dynamics and crescendo texts;
    // the other kinds are added at the cursor the caller has set.
    const int middle = (rect.top + rect.bottom) / 2;
    switch (tag) {
        case tags::kDynamics:
            // The graphical dynamic is there already.
            if (container && container->IsClaimed(rect)) break;
            // Seeking moves the cursor, and the caller still needs it for the remaining words of
            // the line, so it is saved and restored around the call.
            builder_->PushCursor();
            builder_->SeekMeasureByX(0, middle);
            builder_->AddDynamic(0, rect, kind);
            builder_->PopCursor();
            break;
        case tags::kCrescendoData:
            builder_->PushCursor();
            builder_->SeekMeasureByX(0, middle);
            builder_->AddCrescendoText(0, rect, kind);
            builder_->PopCursor();
            break;
        case tags::kAccelerandoData:
            builder_->AddAccelerando(0, rect, kind);
            break;
        case tags::kJump:
            builder_->AddJump(0, rect, kind);
            break;
        case tags::kTempoSymbol:
            builder_->AddTempoText(0, rect, kind);
            break;
        case tags::kTrillData:
            builder_->AddTrill(0, rect);
            break;
        default:
            break;
    }
    // A claimed dynamic, or a term with a tag not handled above, adds nothing but still counts as
    // routed, which keeps the word from being written as plain text as well.
    return true;
}
