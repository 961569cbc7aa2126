#pragma once
// What the writers of one MusicXML document share: the text writer, the score, the divisions
// per quarter, the numbers of the open spanning symbols and the lyric lines in progress.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "interchange/musicxml/xml_writer.h"

class CScore;
class CStaff;

namespace musicxml {

// The "number" attributes of open spanning symbols of one kind: six slots of object ids, 0 free.
class NumberTable {
public:
    // The first free slot (1..6) now holding ID; 0 when all six are taken.
    int Acquire(std::uint32_t id);
    // The first slot holding ID; 0 when none.
    int Find(std::uint32_t id) const;
    // Frees the first slot holding ID and answers it; 0 when none.
    int Release(std::uint32_t id);

private:
    std::array<std::uint32_t, 6> slots_{};
};

// One MusicXML part: a staff, or the staves of a grand staff.
struct PartGroup {
    std::vector<CStaff*> staves;
    std::string id;  // "P1", "P2", ...
};

// The export preferences of the program.
struct Options {
    bool pageLayout = false;    // 1792: page sizes and margins on the first line of each page
    bool systemLayout = false;  // 1793: system and staff distances, staff sizes
    bool systemBreaks = true;   // 1794: new-system and system margins
    bool pageBreaks = false;    // 1795: new-page

    static constexpr std::int32_t kPageLayout = 1792;
    static constexpr std::int32_t kSystemLayout = 1793;
    static constexpr std::int32_t kSystemBreaks = 1794;
    static constexpr std::int32_t kPageBreaks = 1795;
    // The score's settings, with the defaults above where it has none.
    static Options FromScore(const CScore& score);
};

struct Context {
    Context(CXmlWriter& w, const CScore& s) : writer(w), score(s) {}

    CXmlWriter& writer;
    const CScore& score;
    std::int32_t divisions = 1;
    Options options;
    NumberTable tuplets, slurs, ties, glissandi, wavyLines, octaveShifts, wedges;
    // Per lyric line: the last syllable written goes on into the next one.
    std::map<std::int32_t, bool> lyricState;
};

}  // namespace musicxml
