#pragma once
// The staves as the engraver drew them: MuseScore's SVG drawing of a page holds every staff line
// as a polyline of class "StaffLines" (360 units per inch). Read back in page pixels at the
// rendered resolution, they are the truth staff detection is measured against; on a page turned
// by TurnPage (page_variants.h) they follow the turn.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace lytest {

struct EngravedStave {
    // Unturned page coordinates (pixel x spans x .. x + 1): the lines' ends and middles.
    double left = 0, right = 0;
    double y[5] = {};
    // The turn of the page (degrees counter-clockwise about (cx, cy)).
    double degrees = 0, cx = 0, cy = 0;

    double Spacing() const { return (y[4] - y[0]) / 4; }

    // The point (X, Y) of the unturned page on the turned page.
    void Turn(double x, double y0, double* tx, double* ty) const {
        const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
        *tx = cx + (x - cx) * c + (y0 - cy) * s;
        *ty = cy - (x - cx) * s + (y0 - cy) * c;
    }
    // The row (fractional: row r spans r .. r + 1, its middle is r) where line K crosses the
    // middle of column X.
    double RowAt(int k, int x) const {
        const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
        const double u = cx + (x + 0.5 - cx - (y[k] - cy) * s) / c;
        return cy - (u - cx) * s + (y[k] - cy) * c - 0.5;
    }
    // The columns where the middle line begins and ends.
    double Start() const {
        double x, yy;
        Turn(left, y[2], &x, &yy);
        return x;
    }
    double End() const {
        double x, yy;
        Turn(right, y[2], &x, &yy);
        return x;
    }
};

// STAVES on a page of WIDTH x HEIGHT turned by DEGREES about its centre.
inline std::vector<EngravedStave> Turned(std::vector<EngravedStave> staves, double degrees, int width,
                                         int height) {
    for (EngravedStave& s : staves) {
        s.degrees = degrees;
        s.cx = width / 2.0;
        s.cy = height / 2.0;
    }
    return staves;
}

// A vertical stroke of the drawing (a barline, a stem) in pixels: its middle column, its rows and
// its width.
struct EngravedStroke {
    double x = 0, top = 0, bottom = 0, width = 0;
};

// The vertical polylines of class KIND ("BarLine", "Stem") of the drawing SVG in pixels at DPI.
inline std::vector<EngravedStroke> EngravedStrokes(const std::filesystem::path& svg, const std::string& kind,
                                                   int dpi = 300) {
    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const double scale = dpi / 360.0;
    std::vector<EngravedStroke> strokes;
    const std::regex polyline("<polyline class=\"" + kind +
                              R"re("[^>]*stroke-width="([0-9.]+)"[^>]*points="([^"]*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), polyline); it != std::sregex_iterator();
         ++it) {
        std::istringstream points((*it)[2].str());
        double x0, y0, x1, y1;
        char comma;
        if (!(points >> x0 >> comma >> y0 >> x1 >> comma >> y1) || std::fabs(x0 - x1) > 1) continue;
        strokes.push_back({(x0 + x1) / 2 * scale, std::min(y0, y1) * scale, std::max(y0, y1) * scale,
                           std::atof((*it)[1].str().c_str()) * scale});
    }
    return strokes;
}

// The rows (top, bottom) in pixels at DPI of each brace or bracket of the drawing SVG: a path of
// class "Bracket", its points placed by its transform when it has one.
inline std::vector<std::pair<double, double>> EngravedBrackets(const std::filesystem::path& svg,
                                                               int dpi = 300) {
    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const double scale = dpi / 360.0;
    std::vector<std::pair<double, double>> out;
    static const std::regex path(R"re(<path class="Bracket"([^>]*)\sd="([^"]*)")re");
    static const std::regex matrix(
        R"re(matrix\(([-0-9.e]+),[-0-9.e]+,[-0-9.e]+,([-0-9.e]+),[-0-9.e]+,([-0-9.e]+)\))re");
    static const std::regex point(R"re(([-0-9.e]+),([-0-9.e]+))re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it) {
        double dy = 1, fy = 0;
        std::smatch m;
        const std::string attributes = (*it)[1].str();
        if (std::regex_search(attributes, m, matrix)) {
            dy = std::atof(m[2].str().c_str());
            fy = std::atof(m[3].str().c_str());
        }
        double top = 1e9, bottom = -1e9;
        const std::string d = (*it)[2].str();
        for (auto p = std::sregex_iterator(d.begin(), d.end(), point); p != std::sregex_iterator(); ++p) {
            const double y = fy + dy * std::atof((*p)[2].str().c_str());
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        if (top < bottom) out.push_back({top * scale, bottom * scale});
    }
    return out;
}

// The five-line staves of the drawing SVG in pixels at DPI, top to bottom (empty when the file
// cannot be read). A stave drawn in pieces (a small stave bar by bar) is one stave.
inline std::vector<EngravedStave> EngravedStaves(const std::filesystem::path& svg, int dpi = 300) {
    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const double scale = dpi / 360.0;
    struct Line {
        double left, right, y;
    };
    std::vector<Line> lines;
    static const std::regex polyline(R"re(<polyline class="StaffLines"[^>]*points="([^"]*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), polyline); it != std::sregex_iterator();
         ++it) {
        std::istringstream points((*it)[1].str());
        double x0, y0, x1, y1;
        char comma;
        if (!(points >> x0 >> comma >> y0 >> x1 >> comma >> y1)) continue;
        lines.push_back({std::min(x0, x1) * scale, std::max(x0, x1) * scale, (y0 + y1) / 2 * scale});
    }
    // a stave: consecutive lines with the same ends at one spacing
    std::vector<EngravedStave> staves;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t j = i + 1;
        while (j < lines.size() && j - i < 5 && std::fabs(lines[j].left - lines[i].left) < 1 &&
               std::fabs(lines[j].right - lines[i].right) < 1 &&
               (j == i + 1 || std::fabs((lines[j].y - lines[j - 1].y) - (lines[i + 1].y - lines[i].y)) < 1))
            ++j;
        if (j - i == 5) {
            EngravedStave s;
            s.left = lines[i].left;
            s.right = lines[i].right;
            for (int k = 0; k < 5; ++k) s.y[k] = lines[i + k].y;
            staves.push_back(s);
        }
        i = j;
    }
    std::sort(staves.begin(), staves.end(), [](const EngravedStave& a, const EngravedStave& b) {
        return a.y[0] != b.y[0] ? a.y[0] < b.y[0] : a.left < b.left;
    });
    std::vector<EngravedStave> joined;
    for (const EngravedStave& s : staves) {
        if (!joined.empty() && std::fabs(joined.back().y[0] - s.y[0]) < 1 &&
            std::fabs(joined.back().y[4] - s.y[4]) < 1 && s.left - joined.back().right < 2) {
            joined.back().right = std::max(joined.back().right, s.right);
            continue;
        }
        joined.push_back(s);
    }
    return joined;
}

}  // namespace lytest
