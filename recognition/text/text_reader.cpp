/*
 * Reads one glyph image at a time and gathers the characters in chars_, ordered by left edge.
 * ReadComponent settles small dots and dashes by their share of ink and hands the rest to
 * ClassifyGlyph, which scores the letters, checks the best and the runner-up against feature
 * ranges, tries look-alike marks and, failing those, splits a wide glyph in two. The split narrows
 * the shared window picture_ and calls ClassifyGlyph again, so the grid and the bound features
 * must be renewed whenever the window changes.
 */
#include "recognition/text/text_reader.h"

#include <cmath>
#include <cstring>

#include "recognition/text/glyph_classifiers.h"

namespace {

// The marks tried for a guessed character, in order, with the guesses that try each.
struct MarkGuess {
    char mark;
    const char* guesses;
};
// The order decides between marks that share a guess, as the first whose ranges hold wins: a
// guessed 4 tries #, then &, then ;.
constexpr MarkGuess kMarkGuesses[] = {{'(', "ctr0"}, {')', "yJol"}, {'?', "2ep"}, {'!', "lg"},
                                      {'/', "l"},    {'=', "sh"},   {':', "s"},   {'#', "4t"},
                                      {'$', "b"},    {'&', "4"},    {';', "4hi"}};

}  // namespace

CTextReader::CTextReader() : CTextReader(DefaultTextTables()) {}

CTextReader::CTextReader(const TextReaderTables& tables) : normalized_(kTextFeatures), raw_(kTextFeatures) {
    InitTables(tables);
    features_.SetPicture(&picture_);
}

void CTextReader::InitTables(const TextReaderTables& tables) { tables_ = tables; }

// Marks are numbered after the letters. Any other index, -1 included, gives '_', which
// TryPunctuation takes as no guess.
char CTextReader::ClassToChar(int index) {
    if (index >= 0 && index < kTextClasses) return kAlphabet[index];
    if (index >= kTextClasses && index < kTextClasses + kTextMarks) return kMarks[index - kTextClasses];
    return '_';
}

int CTextReader::CharToClass(char c) {
    // strchr would find the closing zero of the alphabet and return a place past its last letter.
    if (c == 0) return -1;
    const char* at = std::strchr(kAlphabet, c);
    return at ? static_cast<int>(at - kAlphabet) : -1;
}

int CTextReader::ReadComponent(const CImage* image, int left, int top, int right, int bottom, CTextChar*) {
    const int h = bottom - top, w = right - left;
    if (h < 2 || !image) return -1;
    image_ = image;
    picture_.SetImage(image);
    features_.SetPicture(&picture_);
    const TextBox box{left, top, right, bottom};
    // Low glyphs get the dot and dash tests first, since those go by ink share and not by
    // features. What fails them is still classified at heights 7 to 11, but given up at 6 or less.
    if (h < 12) {
        if (w < 12 && TestDot(box)) return 1;
        if (TestDash(box)) return 1;
        if (h <= 6) return -1;
    }
    features_.Bind();
    double score = 0;
    return ClassifyGlyph(box, 0, &score);
}

bool CTextReader::TestDot(const TextBox& box) {
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 2 || h <= 2) return false;
    int count = 0;
    for (int y = 1; y <= h - 2 && y < image_->GetHeight(); ++y)
        for (int x = 1; x <= w - 2 && x < image_->GetWidth(); ++x) count += image_->GetPixel(x, y);
    // The sizes above 2 checked earlier keep the divisor positive. A box of 8 by 8 has 36 inside
    // pixels and needs 29 of them in ink.
    if (static_cast<double>(count) / ((w - 2) * (h - 2)) < 0.8) return false;
    const double ratio = static_cast<double>(w) / h;
    if (ratio < 0.8 || ratio > 1.2) return false;
    scratch_ = CTextChar();
    scratch_.text = ".";
    scratch_.second = ".";
    scratch_.SetBox(box);
    scratch_.status = 1;
    InsertChar(scratch_);
    return true;
}

// Whether more than LIMIT of the inside of a flat box (w / h >= 1.5) is ink, read from the raw
// window.
static bool FlatAndFull(const CPictureInterface& picture, int w, int h, double limit) {
    if (w <= 2 || h <= 2 || static_cast<double>(w) / h < 1.5) return false;
    int count = 0;
    // The qualified call bypasses the override that would read the normalised grid. A position
    // outside the image reads -1 and therefore counts as ink.
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= w - 2; ++x) count += picture.CPictureInterface::GetPixel(x, y) != 0;
    return static_cast<double>(count) / ((w - 2) * (h - 2)) > limit;
}

bool CTextReader::TestDash(const TextBox& box) {
    // the inside of the box only, as the dot test counts: a small "=" is no dash
    if (!FlatAndFull(picture_, box.right - box.left, box.bottom - box.top, 0.8)) return false;
    scratch_ = CTextChar();
    scratch_.text = "-";
    scratch_.SetBox(box);
    scratch_.status = 1;
    InsertChar(scratch_);
    return true;
}

bool CTextReader::IsDashGlyph(int w, int h) const { return FlatAndFull(picture_, w, h, 0.9); }

int CTextReader::ScoreClasses(int* runnerUp, double* score) {
    double n[kTextFeatures];
    for (int k = 0; k < kTextFeatures; ++k) {
        n[k] = raw_.Get(k) * tables_.featureScale[k] + tables_.featureOffset[k];
        normalized_.Set(k, n[k]);
    }
    double s[kTextClasses];
    for (int j = 0; j < kTextClasses; ++j) s[j] = -tables_.classBias[j];
    const double* weight = tables_.classWeight.data();
    // The weights lie feature by feature, one for each class, so the pointer must advance even
    // when a zero feature is skipped.
    for (int k = 0; k < kTextFeatures; ++k, weight += kTextClasses)
        if (n[k] != 0)
            for (int j = 0; j < kTextClasses; ++j) s[j] += n[k] * weight[j];
    int best = -1, second = -1;
    // Starting from 0 means that a class needs a positive score to be chosen; without one the
    // index stays -1. Scores 0.2, 0.9, 0.5 make the second class best and the third runner-up,
    // which displaces the first.
    double bestScore = 0, secondScore = 0;
    for (int j = 0; j < kTextClasses; ++j) {
        if (s[j] > bestScore) {
            second = best;
            secondScore = bestScore;
            best = j;
            bestScore = s[j];
        } else if (s[j] > secondScore) {
            second = j;
            secondScore = s[j];
        }
    }
    *runnerUp = second;
    *score = bestScore;
    return best;
}

// A row holds the lower limits, then the upper ones, each widened here by 1: limits 3 and 9 accept
// 2 to 10. Feature 0 is left to CheckClass.
bool CTextReader::CheckFeatureRanges(int p) const {
    const int* row = &tables_.classRange[p * kTextRangeRow];
    for (int k = 1; k < kTextFeatures; ++k) {
        const double f = raw_.Get(k);
        if (f < row[k] - 1 || f > row[kTextFeatures + k] + 1) return false;
    }
    return true;
}

int CTextReader::CheckClass(int p) const {
    if (p < 0 || p >= kTextClasses) return p;
    const int* row = &tables_.classRange[p * kTextRangeRow];
    const double f0 = raw_.Get(0);
    const char c = ClassToChar(p);
    // These narrow letters have no upper limit on feature 0.
    const bool tall = c == 'i' || c == 'l' || c == 'I' || c == '1';
    if (!(f0 > row[0] - 1)) return -1;
    if (!tall && !(f0 < row[kTextFeatures] + 1)) return -1;
    return CheckFeatureRanges(p) ? p : -1;
}

// Unlike the letters, marks must keep to the exact limits, and feature 0 is tested with the
// others.
bool CTextReader::CheckPunctuationRanges(int mark) const {
    if (mark < 0 || mark >= kTextMarks) return false;
    const int* row = &tables_.markRange[mark * kTextRangeRow];
    for (int k = 0; k < kTextFeatures; ++k) {
        const double f = raw_.Get(k);
        if (f < row[k] || f > row[kTextFeatures + k]) return false;
    }
    return true;
}

int CTextReader::TryPunctuation(int p) const {
    const char guess = ClassToChar(p);
    if (guess == '_') return -1;
    for (const MarkGuess& m : kMarkGuesses) {
        if (!std::strchr(m.guesses, guess)) continue;
        // A mark added to kMarkGuesses must also stand in kMarks, since its place there becomes
        // its index.
        const int mark = static_cast<int>(std::strchr(kMarks, m.mark) - kMarks);
        if (CheckPunctuationRanges(mark)) return kTextClasses + mark;
    }
    return -1;
}

// Needs features_ bound to the current window. MODE says what BOX is: 0 a whole component, 1 the
// left part of a split, 2 a right part, 3 a wide right part. SCORE receives the best letter's
// score and stays untouched for a dash.
int CTextReader::ClassifyGlyph(const TextBox& box, int mode, double* score) {
    features_.Extract(kTextFeatures, &raw_, &rawWidth_, &rawHeight_);
    if (IsDashGlyph(box.right - box.left, box.bottom - box.top)) {
        scratch_ = CTextChar();
        scratch_.text = "-";
        scratch_.SetBox(box);
        scratch_.status = 1;
        InsertChar(scratch_);
        return 45;
    }
    int runnerUp = -1;
    const int best = ScoreClasses(&runnerUp, score);
    const std::string verified = VerifyLetter(raw_, std::string(1, ClassToChar(best)), tables_.glyphEC);
    const int p = verified.empty() ? -1 : CharToClass(verified[0]);
    // The first candidate to pass wins: the verified best letter, marks resembling it, the
    // runner-up, then marks resembling that.
    int r = CheckClass(p);
    if (r == -1) r = TryPunctuation(p);
    if (r == -1) r = CheckClass(runnerUp);
    if (r == -1) r = TryPunctuation(runnerUp);
    scratch_ = CTextChar();
    scratch_.SetBox(box);
    scratch_.status = 1;
    if (r != -1) {
        scratch_.text = std::string(1, ClassToChar(r));
        scratch_.second = std::string(1, ClassToChar(runnerUp));
        scratch_.italicCount = FeedCharClassifier(raw_, tables_.italic) == 1 ? 1 : 0;
        InsertChar(scratch_);
        return r;
    }
    // Left parts and narrow right parts are not split again, which bounds the recursion.
    if (box.right - box.left > 16 && (mode == 0 || mode == 3)) {
        TextBox origin = box;
        if (mode == 3) {
            // SplitGlyph adds the window's origin to the box, but a part's box already contains
            // it: with the window at 12 and the box at 112, the component's own origin is 100.
            origin.left -= picture_.GetLeft();
            origin.top -= picture_.GetTop();
        }
        // The parts overwrite the score, so the whole glyph's is put back afterwards.
        const double whole = *score;
        const int split = SplitGlyph(origin, score);
        *score = whole;
        return split;
    }
    scratch_.text = " ";
    scratch_.second = std::string(1, ClassToChar(p));
    InsertChar(scratch_);
    return -1;
}

int CTextReader::FindSplitColumn() const {
    const int L = picture_.GetLeft(), R = picture_.GetRight(), T = picture_.GetTop(),
              B = picture_.GetBottom();
    // raw window pixels at window-relative places, whatever the window's origin
    auto pixel = [&](int x, int y) { return picture_.CPictureInterface::GetPixel(x - L, y - T); };
    // The longer blank stretch from above or below, not their sum: 3 blank rows above and 8 below
    // give 8.
    auto depth = [&](int x) {
        int down = 0, up = 0;
        for (int y = T; y <= B - 1 && pixel(x, y) == 0; ++y) ++down;
        for (int y = B - 1; y >= T && pixel(x, y) == 0; --y) ++up;
        return down > up ? down : up;
    };
    // The search goes outward from the middle over about a quarter of the width each way: for 0 to
    // 40, columns 11 to 29. Only a deeper column replaces the best, so a tie stays with the one
    // nearer the middle.
    const int m = (L + R) / 2, n = static_cast<int>(std::trunc((R - L) * 0.25));
    int best = m, bestDepth = depth(m);
    for (int i = 0; i < n; ++i)
        for (int x : {m + i, m - i}) {
            const int d = depth(x);
            if (d > bestDepth) {
                best = x;
                bestDepth = d;
            }
        }
    return best;
}

int CTextReader::SplitGlyph(const TextBox& box, double* score) {
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (h <= 0 || static_cast<double>(w) / h < 0.5) return -1;
    const int d = FindSplitColumn();
    // Narrowing and trimming for the left part change these edges, and the right part needs them
    // back.
    const int savedRight = picture_.GetRight(), savedTop = picture_.GetTop(),
              savedBottom = picture_.GetBottom();
    // Turns the window's current place in the image into page pixels, so it must be called after
    // trimming.
    auto pageBox = [&] {
        return TextBox{picture_.GetLeft() + box.left, picture_.GetTop() + box.top,
                       picture_.GetRight() + box.left, picture_.GetBottom() + box.top};
    };

    // Column D goes to the left part; the right one starts at D + 1.
    picture_.SetRight(d);
    picture_.TrimRows();
    int l = -1;
    // a left part without rows (only a thin stroke) is not classified, like the right part
    if (picture_.GetBottom() - picture_.GetTop() > 0) {
        // The grid is a copy of the window and the features are bound from the picture, so both
        // steps must follow each window change, in this order.
        picture_.Normalize();
        features_.Bind();
        l = ClassifyGlyph(pageBox(), 1, score);
    }

    picture_.SetLeft(d + 1);
    picture_.SetRight(savedRight);
    picture_.SetTop(savedTop);
    picture_.SetBottom(savedBottom);
    picture_.TrimRows();
    if (picture_.GetBottom() - picture_.GetTop() <= 0) return -1;
    picture_.Normalize();
    features_.Bind();
    const TextBox right = pageBox();
    // A right part of 30 by 20 reaches 1.5 and may be split again; one of 28 by 20 may not.
    const int mode =
        static_cast<double>(right.right - right.left) / (right.bottom - right.top) >= 1.5 ? 3 : 2;
    const int r = ClassifyGlyph(right, mode, score);
    if (l >= 0) return l;
    return r >= 0 ? r : -1;
}

// Keeps chars_ ordered by left edge; a character with an equal left edge goes after those already
// there.
void CTextReader::InsertChar(const CTextChar& c) {
    auto at = chars_.begin();
    while (at != chars_.end() && !(at->left > c.left)) ++at;
    chars_.insert(at, c);
}

void CTextReader::SetRegion(int left, int top, int right, int bottom) {
    region_ = {left, top, right, bottom};
    DropBorderMarks();
}

// Blanks thin strokes and small marks that come within 3 pixels of the region's top or bottom, or
// cross it: in a region from 0 to 100, a top of at most 3 or a bottom of at least 97. They stay in
// chars_ with status -1.
void CTextReader::DropBorderMarks() {
    const TextBox& r = region_;
    if (r.bottom - r.top < 1) return;
    for (CTextChar& c : chars_) {
        if (!HoldsOneOf(c.text, "I1lL-_.'")) continue;
        if (!(c.bottom > r.top && c.top < r.bottom)) continue;
        if (c.bottom >= r.bottom - 3 || c.top <= r.top + 3) {
            c.text = " ";
            c.status = -1;
        }
    }
}

// The result points into lines_, which keeps ownership; an unknown id gives null, which LineHeight
// turns into 0 and LineStartY into -1.
const CTextLine* CTextReader::LineById(int id) const {
    for (const CTextLine& line : lines_)
        if (line.id == id) return &line;
    return nullptr;
}

int CTextReader::LineHeight(int lineId) const {
    const CTextLine* line = LineById(lineId);
    return line ? line->EstimateHeight() : 0;
}

int CTextReader::LineStartY(int lineId) const {
    const CTextLine* line = LineById(lineId);
    return line ? line->GetStart().y : -1;
}

void CTextReader::BuildLinesAndWords() {
    BuildLines();
    DropGroupsWithoutLetters();
    BuildWords();
    GroupWordsByLine();
}
