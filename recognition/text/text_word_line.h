#pragma once
// The words of one text line, left to right, with the box of its first word.
#include <string>
#include <vector>

#include "recognition/text/text_char.h"

class CTextWordLine {
public:
    // Every word's text followed by one space.
    std::string GetText() const {
        std::string s;
        for (const CTextChar& w : words) s += w.text + " ";
        return s;
    }

    std::vector<CTextChar> words;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
