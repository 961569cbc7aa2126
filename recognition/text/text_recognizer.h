#pragma once
// The text of a page: read from the page before any symbol is erased, and emitted through the
// score builder once the symbols are in the page score. The text stage fills this in; until then
// it reads nothing.
#include <cstdint>

#include "platform/geometry.h"

class CProgressJob;
class CScoreBuilder;
struct RecogPageJob;
struct StaveList;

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
    static constexpr std::int32_t kTextSetting = 515;

    explicit CTextRecognizer(CScoreBuilder* builder) : builder_(builder) {}
    CTextRecognizer(const CTextRecognizer&) = delete;
    CTextRecognizer& operator=(const CTextRecognizer&) = delete;

    void RecognizePageText(const RecogPageJob& /*job*/, const StaveList& /*staves*/,
                           CProgressJob* /*progress*/, int /*resolution*/) {}
    void EmitAll(const ILocatedSymbols* /*container*/) {}

private:
    CScoreBuilder* builder_;
};
