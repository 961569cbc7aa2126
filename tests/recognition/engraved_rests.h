#pragma once
// The rests as the engraver drew them: MuseScore's SVG drawing of a page holds every rest as a
// path of class "Rest" (360 units per inch, placed by a transform or in page units). Read back in
// page pixels, each with the rest's value told by the glyph's size in staff spaces and, for the
// two blocks, by the line it hangs from or sits on.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/recognition/engraved_staves.h"

namespace lytest {

struct EngravedRest {
    double left = 0, top = 0, right = 0, bottom = 0;  // page pixels
    int code = 0;  // 2 whole .. 7 thirty-second, 8 sixty-fourth; 0 another glyph (a breve or bar rest)
};

// The value of a rest glyph W x H staff spaces whose top and bottom lie TOP and BOTTOM spaces
// below the stave's top line.
inline int EngravedRestCode(double w, double h, double top, double bottom) {
    auto onLine = [](double y) { return std::fabs(y - std::round(y)) < 0.2; };
    if (h < 0.8 && w > 1.2 && w < 1.8) {
        if (onLine(top) && !onLine(bottom)) return 2;
        if (onLine(bottom) && !onLine(top)) return 3;
        return 0;
    }
    if (h > 1.5 && h < 2.3 && w < 1.2) return 5;
    if (h > 2.4 && h < 3.3) return w < 1.17 ? 4 : 6;
    if (h > 3.4 && h < 4.3) return 7;
    if (h > 4.4 && h < 5.3) return 8;
    return 0;
}

// The rests of the drawing SVG in pixels at DPI, with the page's STAVES (EngravedStaves of the
// same drawing); empty when the file cannot be read.
inline std::vector<EngravedRest> EngravedRests(const std::filesystem::path& svg,
                                               const std::vector<EngravedStave>& staves, int dpi = 300) {
    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const double scale = dpi / 360.0;
    // plain scanning: the drawings are large and regular expressions slow
    auto attribute = [](const std::string& element, const std::string& name) {
        const std::size_t at = element.find(" " + name + "=\"");
        if (at == std::string::npos) return std::string();
        const std::size_t from = at + name.size() + 3;
        return element.substr(from, element.find('"', from) - from);
    };
    auto numbers = [](std::string text) {
        for (char& ch : text)
            if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == 'e'))
                ch = ' ';
        std::vector<double> out;
        std::istringstream in(text);
        for (double v; in >> v;) out.push_back(v);
        return out;
    };
    std::vector<EngravedRest> out;
    const std::string tag = "<path class=\"Rest\"";
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + tag.size())) {
        const std::string element = text.substr(at, text.find('>', at) - at);
        double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
        const std::string transform = attribute(element, "transform");
        if (transform.rfind("matrix(", 0) == 0) {
            const std::vector<double> m = numbers(transform.substr(7));
            if (m.size() == 6) a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5];
        }
        const std::vector<double> points = numbers(attribute(element, "d"));
        EngravedRest rest;
        rest.left = rest.top = std::numeric_limits<double>::max();
        rest.right = rest.bottom = std::numeric_limits<double>::lowest();
        for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
            const double x = (a * points[i] + c * points[i + 1] + e) * scale;
            const double y = (b * points[i] + d * points[i + 1] + f) * scale;
            rest.left = std::min(rest.left, x);
            rest.right = std::max(rest.right, x);
            rest.top = std::min(rest.top, y);
            rest.bottom = std::max(rest.bottom, y);
        }
        if (rest.right < rest.left) continue;
        // the stave whose lines lie nearest
        const EngravedStave* stave = nullptr;
        double distance = 0;
        const double middle = (rest.top + rest.bottom) / 2;
        for (const EngravedStave& s : staves) {
            const double dy = middle < s.y[0] ? s.y[0] - middle : middle > s.y[4] ? middle - s.y[4] : 0;
            if (!stave || dy < distance) stave = &s, distance = dy;
        }
        if (stave && stave->Spacing() > 0) {
            const double sp = stave->Spacing();
            rest.code = EngravedRestCode((rest.right - rest.left) / sp, (rest.bottom - rest.top) / sp,
                                         (rest.top - stave->y[0]) / sp, (rest.bottom - stave->y[0]) / sp);
        }
        out.push_back(rest);
    }
    return out;
}

}  // namespace lytest
