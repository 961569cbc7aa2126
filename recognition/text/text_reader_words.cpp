// Word building of the character reader: the characters of each line joined into words by the
// line's gap clusters, look-alike characters fixed from their size and place on the line, and
// the words grouped into word lines.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "recognition/text/text_reader.h"

// The rules run in order, and a character made a comma or a blank is not changed again. A blank
// discards the reading but not the box, which BuildWords still counts towards the word.
void CTextReader::FixAmbiguousChars(const CTextLine& line, CTextChar& c) const {
    line.FixUnderscore(c);
    line.FixFullStop(c);
    if (c.status != 1) {
        c.text = " ";
        return;
    }
    const int h = c.Height();
    const int H = line.meanHeight;
    // a low "l" reaching well below the baseline is a comma (only with a baseline to go by)
    if (HoldsOneOf(c.text, "l") && h <= 0.8 * H && line.HasTwoPointBaseline() &&
        line.BaselineAt((c.left + c.right) / 2) + 0.3 * h < c.bottom) {
        c.text = ",";
        return;
    }
    if (0.4 * H > h && !HoldsOneOf(c.text, "._-',")) {
        c.text = " ";
        return;
    }
    if (HoldsOneOf(c.text, "LtlI")) {
        // Two or more capitals give their mean height as the measure, otherwise the line's hi
        // does. At 30, a character of 20 rows is blanked and one of 21 stays.
        const int capital = line.capitalCount > 1 ? line.capitalSum / line.capitalCount : line.hi;
        if (std::ceil(capital * 0.6666666666666666) >= h) c.text = " ";
    } else {
        line.FixCapitalP(c);
    }
    // These letters look alike in both cases, so height decides. With five capitals averaging 30,
    // 28 rows make a capital and 26 do not. With fewer capitals, lo 20 and hi 30, 26 rows are
    // nearer to hi. Without such a spread, one capital on the line is enough.
    if (HoldsOneOf(c.text, "cosuvxzw")) {
        bool upper;
        if (line.capitalCount >= 5)
            upper = h >= line.capitalSum * 0.9 / line.capitalCount;
        else if (line.hi - line.lo > 0.25 * line.lo)
            upper = std::abs(line.lo - h) > std::abs(line.hi - h);
        else
            upper = line.capitalCount >= 1;
        if (upper)
            for (char& ch : c.text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
}

// Turns "1o" into "10" while a lone "o" stays a letter. A word of only blanks, full stops or
// commas is not stored.
void CTextReader::FinishWord(CTextChar& w) {
    const bool digit = w.text.find_first_of("0123456789") != std::string::npos;
    if (HoldsOneOf(w.text, "oO") && w.text.size() > 1 && digit)
        for (char& ch : w.text)
            if (ch == 'o' || ch == 'O') ch = '0';
    if (HoldsOneOf(w.text, "?!/=();:1234567890-_qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM"))
        words_.push_back(w);
}

// Relies on the characters of a line being adjacent, since a change of lineId closes the word. A
// line's first character is corrected in the word's copy, later ones in chars_ itself, so a word
// begun at a split needs no second correction.
void CTextReader::BuildWords() {
    words_.clear();
    // the first word starts at the first accepted character
    size_t i = 0;
    while (i < chars_.size() && chars_[i].status != 1) ++i;
    if (i == chars_.size()) return;
    CTextChar word = chars_[i];
    const CTextLine* line = LineById(word.lineId);
    if (line) FixAmbiguousChars(*line, word);
    for (++i; i < chars_.size(); ++i) {
        CTextChar& c = chars_[i];
        if (c.status != 1) continue;
        if (c.lineId != word.lineId || !line) {
            FinishWord(word);
            word = c;
            line = LineById(c.lineId);
            if (line) FixAmbiguousChars(*line, word);
            continue;
        }
        FixAmbiguousChars(*line, c);
        int gap = std::max(0, c.left - word.right);
        if (!word.text.empty() && word.text.back() == 'f') gap += line->meanWidth / 5;
        const double g0 = line->g0, g1 = line->g1;
        // Clusters this close cannot tell letter gaps from word gaps, so the line stays one word:
        // with g0 37 and g1 40, the difference of 3 is below 4.
        const bool ambiguous = g1 - g0 < 3 || g1 - g0 < (g1 > 10 ? 0.1 * g1 : 0.25 * g1);
        bool split = false;
        if (!ambiguous && gap >= 6) {
            const bool dashStart = !c.text.empty() && (c.text[0] == '-' || c.text[0] == '_');
            const bool dashEnd = !word.text.empty() && (word.text.back() == '-' || word.text.back() == '_');
            const size_t firstF = word.text.find('f');
            // Without a dash or "f", a gap up to g1 must be nearer to g1 than to g0 by more than
            // 3: with g0 4 and g1 20, 14 splits (6 < 7) and 13 does not (7 > 6).
            split = dashStart || dashEnd || gap > g1 ||
                    std::abs(std::trunc(g1) - gap) < std::abs(gap - std::trunc(g0)) - 3 ||
                    (firstF != std::string::npos && firstF + 1 == word.text.size() && gap > 0.7 * g1);
        }
        if (split) {
            FinishWord(word);
            word = c;
            continue;
        }
        word.right = c.right;
        word.top = std::min(word.top, c.top);
        word.bottom = std::max(word.bottom, c.bottom);
        word.text += c.text;
        word.second += c.second;
        word.status = std::max(word.status, c.status);
        word.italicCount += c.italicCount;
    }
    FinishWord(word);
}

void CTextReader::GroupWordsByLine() {
    wordLines_.clear();
    // Ranks put the lines top to bottom and the words of a line side by side, which the lineId
    // comparison below needs.
    std::stable_sort(words_.begin(), words_.end(), [](const CTextChar& a, const CTextChar& b) {
        if (a.lineRank != b.lineRank) return a.lineRank < b.lineRank;
        return a.left < b.left;
    });
    for (size_t i = 0; i < words_.size(); ++i) {
        const CTextChar& w = words_[i];
        if (i == 0 || w.lineId != words_[i - 1].lineId) {
            CTextWordLine line;
            line.left = w.left;
            line.top = w.top;
            line.right = w.right;
            line.bottom = w.bottom;
            wordLines_.push_back(std::move(line));
        }
        wordLines_.back().words.push_back(w);
    }
}
