// Line building of the character reader: the characters, ordered by left edge, gathered into
// text lines, the lines ordered top to bottom and the characters regrouped by line.
#include <algorithm>
#include <cctype>

#include "recognition/text/text_reader.h"

// Takes the characters in list order and adds each to the nearest line it fits, else to one it
// rises above, else starts a line with it if it is accepted (status 1) and not blank. A character
// left without a line is missing from the regrouped list.
void CTextReader::BuildLines() {
    lines_.clear();
    int nextId = 1;
    for (CTextChar& c : chars_) {
        CTextLine* best = nullptr;
        int bestGap = 1000;
        CTextLine* fallback = nullptr;
        int fallbackGap = 1000;
        bool first = true;
        for (CTextLine& line : lines_) {
            const int gap = c.left - line.right;
            if (c.FitsLine(line.Box(), line.meanHeight, line.lastText)) {
                if (gap >= bestGap) continue;
                // Once there is a candidate, a nearer line ending in a blank or an oversized "l"
                // cannot displace it, unless the candidate itself ends in a blank.
                if (bestGap < 1000 && best->lastText != " ") {
                    if (line.lastText == " ") continue;
                    if (line.lastText == "l" && (line.bottom - line.top) > 2 * c.Height()) continue;
                }
                if (first) {
                    best = &line;
                    bestGap = gap;
                    first = false;
                } else {
                    const int ovBest = std::min(c.bottom, best->bottom) - std::max(c.top, best->top);
                    const int ovLine = std::min(c.bottom, line.bottom) - std::max(c.top, line.top);
                    // A nearer line wins only with at least half the candidate's vertical overlap:
                    // against 20 rows, 10 are enough and 9 are not.
                    if (2 * ovLine >= ovBest) {
                        best = &line;
                        bestGap = gap;
                    }
                }
            } else if (c.RisesAboveLine(line.Box()) && gap < fallbackGap) {
                fallback = &line;
                fallbackGap = gap;
            }
        }
        if (bestGap < 1000) {
            best->AddChar(c);
        } else if (fallbackGap < 1000) {
            fallback->AddChar(c);
        } else if (c.status == 1 && c.text != " ") {
            CTextLine line(c);
            line.id = nextId;
            c.lineId = nextId;
            ++nextId;
            lines_.push_back(std::move(line));
        }
    }
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const CTextLine& a, const CTextLine& b) { return a.base1.y < b.base1.y; });
    std::vector<CTextChar> regrouped;
    regrouped.reserve(chars_.size());
    // Ids follow the order of creation, so the sorted position is kept apart as lineRank, from 101
    // up.
    int rank = 100;
    for (const CTextLine& line : lines_) {
        ++rank;
        for (const CTextChar& c : chars_)
            if (c.lineId == line.id) {
                regrouped.push_back(c);
                regrouped.back().lineRank = rank;
            }
    }
    chars_ = std::move(regrouped);
}

// Needs the characters of a line side by side, as BuildLines leaves them. One letter or digit
// keeps the whole group; otherwise its characters stay in the list with status -1, which
// BuildWords skips.
void CTextReader::DropGroupsWithoutLetters() {
    size_t i = 0;
    while (i < chars_.size()) {
        size_t end = i;
        bool readable = false;
        while (end < chars_.size() && chars_[end].lineId == chars_[i].lineId) {
            for (char ch : chars_[end].text)
                readable = readable || std::isalnum(static_cast<unsigned char>(ch));
            ++end;
        }
        if (!readable)
            for (size_t k = i; k < end; ++k) chars_[k].status = -1;
        i = end;
    }
}
