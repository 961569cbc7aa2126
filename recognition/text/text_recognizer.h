#pragma once
// The text of a page: titles, tempo and expression words, chord names and lyrics. Before the
// musical symbols are looked for, the bands between the staves are cut into components that the
// character reader reads into lines and words; after every symbol has been emitted, each line
// goes to the score builder as chord symbols, musical terms, lyrics under the notes or plain text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "recognition/text/text_char.h"
#include "recognition/text/text_word_line.h"

class CMeasureChunk;
class CProgressJob;
class CScoreBuilder;
class CTextReader;
class CVerticalEventChunk;
struct RecogPageJob;
struct StaveList;

namespace ly {
struct RasterImage;
}

// What the routing of words asks of the symbols already located on the page.
class ILocatedSymbols {
public:
    virtual ~ILocatedSymbols() = default;
    // A recognised symbol already holds an item for RECT.
    virtual bool IsClaimed(const RECT& rect) const = 0;
    // RECT lies in the name zone above a located chord diagram.
    virtual bool IsBesideChordSymbol(const RECT& rect) const = 0;
    // RECT meets a located chord diagram (its box grown upwards by a sixth); RECT becomes the
    // diagram's box.
    virtual bool FindGuitarFrame(RECT& rect) const = 0;
};

class CTextRecognizer {
public:
    // Program settings: the text phase runs at all; a line under the last stave of a system may
    // be lyrics; words above a system are tried as chord names first.
    static constexpr std::int32_t kTextSetting = 515;
    static constexpr std::int32_t kOutsideLyricsSetting = 516;
    static constexpr std::int32_t kChordNamesSetting = 528;

    explicit CTextRecognizer(CScoreBuilder* builder);
    ~CTextRecognizer();
    CTextRecognizer(const CTextRecognizer&) = delete;
    CTextRecognizer& operator=(const CTextRecognizer&) = delete;

    // Reads the text in the bands between the staves of the job's page when the text setting is
    // on; the page is read as it was prepared, before any stage erased a symbol from it.
    void RecognizePageText(const RecogPageJob& job, const StaveList& staves, CProgressJob* progress,
                           int resolution);
    // The same for PAGE, a bilevel image of the raster library (ink set).
    void RecognizePageText(const ly::RasterImage* page, const StaveList& staves, CProgressJob* progress);
    // Every word line of the reader, top to bottom, to the builder. CONTAINER may be null.
    void EmitAll(const ILocatedSymbols* container);
    void EmitLine(CTextWordLine& line, const ILocatedSymbols* container);
    // The words of a line above a system that read as chord names become chord symbols.
    void EmitChordSymbols(CTextWordLine& line, int y, const ILocatedSymbols* container);
    // True when every word not yet used routed as a musical term.
    bool EmitLineAsTerms(CTextWordLine& line, int y, const ILocatedSymbols* container);
    // True when the line was taken as lyrics (or swallowed as a line of digits under a stave).
    bool EmitLyrics(CTextWordLine& line, int y, const ILocatedSymbols* container);
    // False when TEXT is no musical term; otherwise its symbol goes to the builder (unless a
    // recognised dynamic already lies there) and the answer is true.
    bool RouteWord(const std::string& text, const RECT& rect, const ILocatedSymbols* container);

    // The bands between the staves (page pixels, right and bottom exclusive); none without staves.
    void BuildTextRegions(const StaveList& staves, int width, int height);
    const std::vector<RECT>& Regions() const { return regions_; }
    CTextReader& Reader() { return *reader_; }
    // The slice of SLICES under WORD, or null.
    static CVerticalEventChunk* FindSliceForWord(const std::vector<CMeasureChunk*>& slices,
                                                 const CTextChar& word);

private:
    static RECT WordRect(const CTextChar& word);
    // Plain text: the line's words gathered into phrases.
    void EmitText(CTextWordLine& line, int y, int height, bool italic, const ILocatedSymbols* container);
    void FlushPhrase(std::string phrase, const RECT& box, int height, bool italic,
                     const ILocatedSymbols* container);

    CScoreBuilder* builder_;
    std::unique_ptr<CTextReader> reader_;
    std::vector<RECT> regions_;
};
