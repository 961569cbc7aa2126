#pragma once
// The character reader of the page text: it is handed every connected component of the text
// regions, recognises each as a character (small-box tests for full stops and dashes, a linear
// 53-class classifier over the glyph features, letter verification, feature-range checks,
// punctuation fall-backs, splitting of touching characters), and at the end of the page groups
// the characters into lines and words.
#include <memory>
#include <string>
#include <vector>

#include "recognition/text/feature_vector.h"
#include "recognition/text/glyph_features.h"
#include "recognition/text/normalized_picture_interface.h"
#include "recognition/text/text_char.h"
#include "recognition/text/text_line.h"
#include "recognition/text/text_tables.h"
#include "recognition/text/text_word_line.h"

class CTextReader {
public:
    static constexpr const char* kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyzABDEFGHIJKLMNQRTY";
    static constexpr const char* kMarks = "()?!/=:;#$&";

    // With the tables built into the program.
    CTextReader();
    // With other tables (tests, and the tool that trains them).
    explicit CTextReader(const TextReaderTables& tables);
    CTextReader(const CTextReader&) = delete;
    CTextReader& operator=(const CTextReader&) = delete;

    // Recognises the component whose own image is IMAGE (pixel (0, 0) at page pixel (left, top),
    // right and bottom inclusive); what it recognises goes into the character list. The class
    // index accepted (0..63), 45 for a dash found by the classification, 1 for a small-box
    // test, -1 for nothing. RECORD is scratch space of the caller.
    int ReadComponent(const CImage* image, int left, int top, int right, int bottom, CTextChar* record);
    // The text region just finished; drops the border marks along it.
    void SetRegion(int left, int top, int right, int bottom);
    void BuildLinesAndWords();
    int LineHeight(int lineId) const;
    int LineStartY(int lineId) const;

    static char ClassToChar(int index);
    static int CharToClass(char c);

    const std::vector<CTextChar>& Chars() const { return chars_; }
    std::vector<CTextChar>& Chars() { return chars_; }
    const std::vector<CTextLine>& Lines() const { return lines_; }
    std::vector<CTextLine>& Lines() { return lines_; }
    const std::vector<CTextChar>& Words() const { return words_; }
    std::vector<CTextChar>& Words() { return words_; }
    const std::vector<CTextWordLine>& WordLines() const { return wordLines_; }
    std::vector<CTextWordLine>& WordLines() { return wordLines_; }
    // The raw features of the latest glyph classified.
    const CVector& RawFeatures() const { return raw_; }

    // Line and word building, also run alone on a character list by the tests.
    void BuildLines();
    void DropGroupsWithoutLetters();
    void BuildWords();
    void GroupWordsByLine();

private:
    void InitTables(const TextReaderTables& tables);
    int ClassifyGlyph(const TextBox& box, int mode, double* score);
    int SplitGlyph(const TextBox& box, double* score);
    int FindSplitColumn() const;
    // Best and runner-up class of the raw features, with the best score.
    int ScoreClasses(int* runnerUp, double* score);
    int CheckClass(int p) const;
    bool CheckFeatureRanges(int p) const;
    int TryPunctuation(int p) const;
    bool CheckPunctuationRanges(int mark) const;
    bool IsDashGlyph(int w, int h) const;
    bool TestDot(const TextBox& box);
    bool TestDash(const TextBox& box);
    void InsertChar(const CTextChar& c);
    void DropBorderMarks();
    void FixAmbiguousChars(const CTextLine& line, CTextChar& c) const;
    void FinishWord(CTextChar& word);
    const CTextLine* LineById(int id) const;

    TextReaderTables tables_;
    int rawWidth_ = 0;
    int rawHeight_ = 0;
    CVector normalized_;
    CVector raw_;
    CTextChar scratch_;
    CNormalizedPictureInterface picture_;
    CGlyphFeatures features_;
    TextBox region_;
    std::vector<CTextChar> words_;
    std::vector<CTextWordLine> wordLines_;
    std::vector<CTextChar> chars_;
    std::vector<CTextLine> lines_;
    const CImage* image_ = nullptr;
};
