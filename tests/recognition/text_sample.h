#pragma once
// The committed sample of text lines (tests/recognition/data/text, made by
// scripts/make-text-tables.sh from fonts the reader's tables were not trained on) and the road
// from a line's picture to the text the reader reads: components, merged fragments, characters,
// lines and words.
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "recognition/driver/component_list.h"
#include "recognition/driver/image.h"
#include "recognition/text/text_reader.h"

namespace lytest {

struct TextSampleLine {
    std::string file;
    bool italic = false;
    std::string text;
};

inline std::string TextSampleFolder() {
    return std::string(LYRANO_SOURCE_DIR) + "/tests/recognition/data/text/";
}

inline std::vector<TextSampleLine> TextSampleLines() {
    std::vector<TextSampleLine> lines;
    std::ifstream list(TextSampleFolder() + "lines.tsv");
    std::string row;
    while (std::getline(list, row)) {
        std::istringstream fields(row);
        TextSampleLine line;
        std::string style;
        if (std::getline(fields, line.file, '\t') && std::getline(fields, style, '\t') &&
            std::getline(fields, line.text)) {
            line.italic = style == "italic";
            lines.push_back(line);
        }
    }
    return lines;
}

// A 1-bit PBM picture (P4), or null.
inline std::unique_ptr<CImage> ReadPbm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0;
    if (!(in >> magic >> width >> height) || magic != "P4" || width <= 0 || height <= 0) return nullptr;
    in.get();
    auto image = std::make_unique<CImage>(width, height);
    const int rowBytes = (width + 7) / 8;
    std::vector<char> row(rowBytes);
    for (int y = 0; y < height; ++y) {
        if (!in.read(row.data(), rowBytes)) return nullptr;
        for (int x = 0; x < width; ++x) image->SetPixel(x, y, (row[x / 8] >> (7 - x % 8)) & 1);
    }
    return image;
}

// Hands every component of PAGE to READER as the page text reader does: the fragments of a
// character merged, each component with its own image (ink set); then lines and words.
inline void ReadTextPicture(const CImage& page, CTextReader* reader) {
    auto copy = new CImage(page.GetWidth(), page.GetHeight());
    copy->Paste(0, 0, page);
    CComponentList list;
    list.SetImage(copy);
    list.GetFirst();
    for (const CComponentLine& line : list.Lines())
        for (const CComponentRecord& c : line.components) {
            CImage ink(c.width, c.height);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) ink.SetPixel(x, y, !c.image->GetPixel(x, y));
            CTextChar scratch;
            reader->ReadComponent(&ink, c.left, c.top, c.Right() - 1, c.Bottom() - 1, &scratch);
        }
    reader->SetRegion(0, 0, page.GetWidth() - 1, page.GetHeight() - 1);
    reader->BuildLinesAndWords();
}

// The text of every word line, one space between words.
inline std::string ReadText(const CTextReader& reader) {
    std::string text;
    for (const CTextWordLine& line : reader.WordLines()) text += line.GetText();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

inline int EditDistance(const std::string& a, const std::string& b) {
    std::vector<int> previous(b.size() + 1), current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j)
            current[j] =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(previous, current);
    }
    return previous[b.size()];
}

}  // namespace lytest
