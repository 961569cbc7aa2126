#pragma once
// Rest candidates of an engraved page for the rest recogniser's tests: the page's ink without its
// staff lines cut into connected components, each near a stave a candidate, classified as the
// symbol stage does (a flag rest is classified again united with its neighbour).
#include <algorithm>
#include <string>
#include <vector>

#include "recognition/driver/connected_components.h"
#include "recognition/driver/image.h"
#include "recognition/driver/stave_column_threshold.h"
#include "recognition/symbols/rest_recognizer.h"
#include "tests/recognition/staff_page.h"

namespace lytest {

struct FoundRest {
    int stave;
    Rect16 box;
    int code;
    int value;
};

// The components of PAGE's ink with the staff lines taken out (short column runs through a line),
// near each stave (within four spacings of its outer lines), stave by stave, left to right.
struct Candidate {
    int stave;
    Rect16 box;
};

inline std::vector<Candidate> RestCandidates(StaffPage& page) {
    CPageRecognizer& recognizer = page.recognizer();
    const CRleImage& rle = recognizer.Rle();
    const int width = recognizer.Width(), height = recognizer.Height();
    const StaveList* staves = recognizer.Staves();
    std::vector<Candidate> out;
    for (int s = 0; s < page.count(); ++s) {
        const StaveRecord& stave = staves->staves[s];
        const int thick = std::max(2, StaveColumnThreshold(rle, stave) / 5);
        int top = stave.columns[0].y[0], bottom = stave.columns[0].y[4];
        for (int c = 1; c < stave.columnCount; ++c) {
            top = std::min<int>(top, stave.columns[c].y[0]);
            bottom = std::max<int>(bottom, stave.columns[c].y[4]);
        }
        top = std::max(0, top - 5 * stave.spacing);
        bottom = std::min(height, bottom + 5 * stave.spacing);
        CImage ink(width, bottom - top);
        for (int x = 0; x < width; ++x) {
            int at = x;
            std::int32_t ys[5];
            recognizer.GetStaffLinesAt(&at, ys, stave);
            const bool inStave = x >= stave.startX - 2 && x <= stave.endX + 2;
            for (int y = top; y < bottom;) {
                int start = y, end = 0;
                const bool isInk = rle.FindColumnRun(x, &start, &end) == 0 && end > start;
                if (end <= y) break;
                bool line = false;
                if (isInk && inStave && end - start <= thick + 2)
                    for (int k = 0; k < 5; ++k)
                        if (ys[k] >= start - 2 && ys[k] < end + 2) line = true;
                if (isInk && !line)
                    for (int r = std::max(start, top); r < std::min(end, bottom); ++r)
                        ink.SetPixel(x, r - top, 1);
                y = end;
            }
        }
        std::vector<Rect16> boxes;
        for (const CComponentRecord& c : LabelConnectedComponents(ink)) {
            Rect16 box;
            MakeRect16(&box, c.left, c.top + top, c.Right(), c.Bottom() + top);
            boxes.push_back(box);
        }
        // pieces of one symbol that a staff line cut apart join again
        std::sort(boxes.begin(), boxes.end(),
                  [](const Rect16& a, const Rect16& b) { return a.left < b.left; });
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size() && boxes[j].left < boxes[i].right;) {
                const Rect16 &a = boxes[i], &b = boxes[j];
                // one above the other, a few rows apart or overlapping, a staff line between
                const int gapTop = std::min(a.bottom, b.bottom), gapBottom = std::max(a.top, b.top);
                const int from = std::min(gapTop, gapBottom), to = std::max(gapTop, gapBottom);
                bool line = false;
                if (to - from <= thick + 3) {
                    int at = (std::max(a.left, b.left) + std::min(a.right, b.right)) / 2;
                    std::int32_t ys[5];
                    recognizer.GetStaffLinesAt(&at, ys, stave);
                    for (int k = 0; k < 5; ++k)
                        line = line || (ys[k] >= from - thick - 3 && ys[k] <= to + thick + 3);
                }
                if (!line) {
                    ++j;
                    continue;
                }
                UnionRect16(&boxes[i], a, b);
                boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                j = i + 1;
            }
        for (const Rect16& box : boxes) {
            int at = (box.left + box.right) / 2;
            std::int32_t ys[5];
            recognizer.GetStaffLinesAt(&at, ys, stave);
            const int middle = (box.top + box.bottom) / 2;
            const int d = middle < ys[0] ? ys[0] - middle : middle > ys[4] ? middle - ys[4] : 0;
            // specks and dots are no rest: the symbol stage never offers them
            const bool speck =
                3 * (box.right - box.left) < stave.spacing && 3 * (box.bottom - box.top) < stave.spacing;
            if (d <= 4 * stave.spacing && !speck) out.push_back({s, box});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        return a.stave != b.stave ? a.stave < b.stave : a.box.left < b.box.left;
    });
    return out;
}

// The rests among PAGE's candidates, in reading order.
inline std::vector<FoundRest> FindRests(StaffPage& page) {
    CPageRecognizer& recognizer = page.recognizer();
    std::vector<std::int16_t> buffer(std::max(recognizer.Width(), recognizer.Height()));
    CRestRecognizer rests;
    rests.Bind(&recognizer.Rle(), &recognizer, buffer.data(), static_cast<int>(buffer.size()));
    std::vector<Candidate> candidates = RestCandidates(page);
    std::vector<bool> consumed(candidates.size());
    std::vector<FoundRest> out;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (consumed[i]) continue;
        Rect16 box = candidates[i].box;
        int code = 0, value = 0;
        if (!rests.Classify(&box, candidates[i].stave, &code, &value)) continue;
        // a flag rest cut in pieces: its neighbour of the same stave joins it while it stays one
        for (std::size_t j = i + 1; j < candidates.size() && code >= kRestEighth && code <= kRestThirtySecond;
             ++j) {
            if (consumed[j] || candidates[j].stave != candidates[i].stave) continue;
            const Rect16& next = candidates[j].box;
            if (next.left > box.right + rests.Spacing() / 2) break;
            Rect16 united;
            UnionRect16(&united, box, next);
            int unitedCode = 0, unitedValue = 0;
            if (!rests.Classify(&united, candidates[i].stave, &unitedCode, &unitedValue)) break;
            consumed[j] = true;
            box = united;
            code = unitedCode;
            value = unitedValue;
        }
        out.push_back({candidates[i].stave, box, code, value});
    }
    return out;
}

// The codes of RESTS as text ("2 3 4 4 5").
inline std::string RestCodes(const std::vector<FoundRest>& rests) {
    std::string out;
    for (const FoundRest& r : rests) out += (out.empty() ? "" : " ") + std::to_string(r.code);
    return out;
}

}  // namespace lytest

#include <cstdint>

#include "platform/gdi.h"
#include "tests/recognition/run_list_check.h"

namespace lytest {

// A picture of AREA of INKPAGE (ink set) for people: the page in grey, every candidate's box in
// blue and every rest found in red.
inline bool SaveRestPicture(const ly::RasterImage* inkPage, const std::vector<Candidate>& candidates,
                            const std::vector<FoundRest>& rests, const std::string& path, Rect16 area) {
    const int w = area.right - area.left, h = area.bottom - area.top;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t grey = InkAt(inkPage, area.left + x, area.top + y) ? 60 : 255;
            pixels[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    auto frame = [&](const Rect16& box, std::uint32_t colour) {
        auto plot = [&](int px, int py) {
            const int x = px - area.left, y = py - area.top;
            if (x >= 0 && x < w && y >= 0 && y < h) pixels[static_cast<std::size_t>(y) * w + x] = colour;
        };
        for (int x = box.left - 1; x <= box.right; ++x) plot(x, box.top - 1), plot(x, box.bottom);
        for (int y = box.top - 1; y <= box.bottom; ++y) plot(box.left - 1, y), plot(box.right, y);
    };
    for (const Candidate& c : candidates) frame(c.box, 0xFF0040FFu);
    for (const FoundRest& r : rests) frame(r.box, 0xFFE00000u);
    CBitmap bitmap;
    return bitmap.CreateBitmap(w, h, 1, 32, pixels.data()) && bitmap.SaveAsPng(path);
}

}  // namespace lytest
