#pragma once
// A recognised character of a text region, in page pixels (right and bottom inclusive); a word
// is the same record with the joined texts of its characters.
#include <string>

struct TextBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class CTextChar {
public:
    // Whether the character may join a line whose box is LINE, with its mean height and the text
    // of its latest accepted character.
    bool FitsLine(const TextBox& line, int meanHeight, const std::string& lastText) const;
    // Whether the character is a mark that starts above the line's top and reaches it.
    bool RisesAboveLine(const TextBox& line) const;
    // More than half of the word's characters are italic.
    bool IsItalic() const { return text.size() * 0.5 < italicCount; }
    std::string GetText() const { return text; }

    TextBox Box() const { return {left, top, right, bottom}; }
    void SetBox(const TextBox& b) { left = b.left, top = b.top, right = b.right, bottom = b.bottom; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }

    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::string text;
    std::string second;  // the runner-up character(s)
    int status = 0;      // 1 accepted; -1, 0 and 2 rejected
    int lineId = 0;
    int lineRank = 0;  // 100 + the line's place from the top
    int italicCount = 0;
    bool used = false;
};

// Whether TEXT holds one of the characters of SET.
inline bool HoldsOneOf(const std::string& text, const char* set) {
    return text.find_first_of(set) != std::string::npos;
}
