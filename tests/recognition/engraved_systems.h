#pragma once
// Systems and bars as the engraver set them, against those found: the truth MusicXML of a song
// gives each page's systems (its print breaks) and each system's bars (its measures, a
// multi-measure rest counting once); MuseScore's drawing of the page gives the staves, which are
// grouped into that many systems (short staves, ossias, are left out). A found system is a run of staves joined by the system links; it is that engraved system
// when its staves are exactly the system's staves. Its bars are the bar lines of its staves (the
// strokes of a double or final barline counting once, a barline at the stave start none), the
// count most of its staves agree on.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "tests/recognition/engraved_staves.h"
#include "tests/recognition/stave_match.h"

namespace lytest {

// The bars of every system of every page of a song (pages, then systems top to bottom).
inline std::vector<std::vector<int>> EngravedBars(const std::filesystem::path& xml) {
    std::ifstream in(xml);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::vector<int>> pages;
    const std::size_t partStart = text.find("<part id=");
    if (partStart == std::string::npos) return pages;
    const std::size_t partEnd = text.find("</part>", partStart);
    int skip = 0;
    for (std::size_t at = text.find("<measure", partStart); at < partEnd;) {
        std::size_t next = text.find("<measure", at + 1);
        if (next > partEnd) next = partEnd;
        const std::string measure = text.substr(at, next - at);
        const bool newPage = pages.empty() || measure.find("new-page=\"yes\"") != std::string::npos;
        if (newPage) pages.push_back({});
        if (newPage || measure.find("new-system=\"yes\"") != std::string::npos) pages.back().push_back(0);
        if (skip > 0) {
            --skip;  // drawn within a multi-measure rest
        } else {
            ++pages.back().back();
            static const std::regex rest(R"(<multiple-rest[^>]*>(\d+)<)");
            std::smatch m;
            if (std::regex_search(measure, m, rest)) skip = std::max(0, std::atoi(m[1].str().c_str()) - 1);
        }
        at = next;
    }
    return pages;
}

// The engraved staves of a page (short ones left out) grouped into SYSTEMS systems: as many in
// each when they divide evenly, else cut at the widest gaps. For each system the indexes of its
// staves in ENGRAVED.
inline std::vector<std::vector<int>> GroupEngravedStaves(const std::vector<EngravedStave>& engraved,
                                                         int systems) {
    double longest = 0;
    for (const auto& e : engraved) longest = std::max(longest, e.right - e.left);
    std::vector<int> full;
    for (int i = 0; i < static_cast<int>(engraved.size()); ++i)
        if (engraved[i].right - engraved[i].left >= longest / 2) full.push_back(i);
    std::vector<std::vector<int>> groups;
    if (systems <= 0 || static_cast<int>(full.size()) < systems) return groups;
    if (full.size() % static_cast<std::size_t>(systems) == 0) {
        // as many staves in every system
        const std::size_t k = full.size() / static_cast<std::size_t>(systems);
        for (std::size_t i = 0; i < full.size(); i += k)
            groups.push_back(std::vector<int>(full.begin() + static_cast<std::ptrdiff_t>(i),
                                              full.begin() + static_cast<std::ptrdiff_t>(i + k)));
        return groups;
    }
    std::vector<std::pair<double, int>> gaps;  // (gap, index in FULL of the stave below it)
    for (std::size_t i = 1; i < full.size(); ++i)
        gaps.push_back({engraved[full[i]].y[0] - engraved[full[i - 1]].y[4], static_cast<int>(i)});
    std::sort(gaps.begin(), gaps.end(), [](auto a, auto b) { return a.first > b.first; });
    std::vector<int> cuts;
    for (int i = 0; i < systems - 1; ++i) cuts.push_back(gaps[static_cast<std::size_t>(i)].second);
    std::sort(cuts.begin(), cuts.end());
    cuts.push_back(static_cast<int>(full.size()));
    int from = 0;
    for (const int cut : cuts) {
        groups.push_back(std::vector<int>(full.begin() + from, full.begin() + cut));
        from = cut;
    }
    return groups;
}

// The bar lines of a found stave: its barline records, those within a spacing of its start left
// out, records closer than one and a half spacings counting as one. A repeat opening the stave
// (a thick and a thin barline with dots on the right, before any other bar line and within eight
// spacings of the start, after the clef and key) ends no bar.
inline int FoundBars(const StaveRecord& stave, const BarlineList& list) {
    int bars = 0, last = -100000, groupFirst = 0;
    for (int i = 1; i < list.Count(); ++i) {
        const int x = list[i].left;
        if (x < stave.startX + stave.spacing) continue;
        if (x - last >= 3 * stave.spacing / 2) {
            ++bars;
            groupFirst = i;
        }
        last = x;
        const bool opensRepeat = bars == 1 && (list[i].kind & kBarRepeatDots) && i > groupFirst &&
                                 (list[groupFirst].kind & kBarThick) && x < stave.startX + 8 * stave.spacing;
        if (opensRepeat) bars = 0;
    }
    return bars;
}

// The barlines and stems of the page's drawing, to name the cause of a miss.
struct EngravedDrawing {
    std::vector<EngravedStroke> barlines, stems;
};

inline EngravedDrawing ReadEngravedDrawing(const std::filesystem::path& svg, int dpi = 300) {
    return {EngravedStrokes(svg, "BarLine", dpi), EngravedStrokes(svg, "Stem", dpi)};
}

// Where the bars of found stave ST (engraved stave E) differ from the drawing: each found bar with
// no engraved barline there ("extra at x", naming a stem drawn there) and each engraved bar not
// found ("missed at x"). The strokes of a double barline make one bar on both sides.
// A drawn bar whose barline runs on more than a spacing beyond the system's rows (TOP to
// BOTTOM: into a short stave the recogniser does not take) is named so.
inline std::string BarDifferences(const StaveRecord& st, const BarlineList& list, const EngravedStave& e,
                                  const EngravedDrawing& drawing, double top, double bottom) {
    const double sp = st.spacing, near = sp / 2;
    // bars as column spans: strokes closer than 1.5 spacings joined
    auto spans = [&](std::vector<std::pair<double, double>> strokes) {
        std::sort(strokes.begin(), strokes.end());
        std::vector<std::pair<double, double>> joined;
        for (const auto& s : strokes) {
            if (!joined.empty() && s.first - joined.back().second < 1.5 * sp)
                joined.back().second = std::max(joined.back().second, s.second);
            else
                joined.push_back(s);
        }
        return joined;
    };
    std::vector<std::pair<double, double>> found, drawn, beyond;
    for (int i = 1; i < list.Count(); ++i)
        if (list[i].kind != 0 && list[i].left >= st.startX + st.spacing)
            found.push_back({list[i].left, list[i].right});
    for (const EngravedStroke& b : drawing.barlines)
        if (b.top <= e.y[4] && b.bottom >= e.y[0] && b.x >= e.left + sp) {
            drawn.push_back({b.x - b.width / 2, b.x + b.width / 2});
            if (b.top < top - sp || b.bottom > bottom + sp) beyond.push_back(drawn.back());
        }
    found = spans(found);
    drawn = spans(drawn);
    auto meets = [&](const std::pair<double, double>& a, const std::pair<double, double>& b) {
        return a.first <= b.second + near && a.second >= b.first - near;
    };
    std::string out;
    for (const auto& f : found) {
        if (std::any_of(drawn.begin(), drawn.end(), [&](const auto& d) { return meets(f, d); })) continue;
        const bool stem =
            std::any_of(drawing.stems.begin(), drawing.stems.end(), [&](const EngravedStroke& s) {
                return s.top <= e.y[4] && s.bottom >= e.y[0] && meets(f, {s.x, s.x});
            });
        out += " extra at x " + std::to_string(static_cast<int>(f.first)) +
               (stem ? " (a stem)" : " (no barline drawn)");
    }
    for (const auto& d : drawn) {
        if (std::any_of(found.begin(), found.end(), [&](const auto& f) { return meets(f, d); })) continue;
        const bool on = std::any_of(beyond.begin(), beyond.end(), [&](const auto& b) { return meets(b, d); });
        out += " missed at x " + std::to_string(static_cast<int>(d.first)) +
               (on ? " (drawn on beyond the system)" : "");
    }
    return out;
}

struct SystemTally {
    int engraved = 0;                 // systems the engraver set
    int found = 0;                    // of them found with exactly their staves
    int barsExact = 0;                // of those, with the engraved number of bars
    std::vector<std::string> misses;  // "system 2: ..." for each system not found or not exact
};

// The systems and bars of the page the recogniser has read (its staves and barlines), against
// the engraved staves of the page and the bars of its systems.
// With DRAWING each system with other bars names, stave by stave, where they differ.
inline SystemTally MatchSystems(const CPageRecognizer& page, const std::vector<EngravedStave>& engraved,
                                const std::vector<int>& bars, const EngravedDrawing* drawing = nullptr) {
    SystemTally t;
    const auto groups = GroupEngravedStaves(engraved, static_cast<int>(bars.size()));
    t.engraved = static_cast<int>(bars.size());
    const StaveList* list = page.Staves();
    const int count = list ? list->count : 0;
    // each found stave's engraved stave
    std::vector<int> of(static_cast<std::size_t>(count), -1);
    for (int s = 0; s < count; ++s) {
        double best = 0;
        for (std::size_t e = 0; e < engraved.size(); ++e) {
            const double d = LineDistance(list->staves[s], engraved[e]);
            if (d >= 0 && d < engraved[e].Spacing() / 2 && (of[s] < 0 || d < best)) {
                of[s] = static_cast<int>(e);
                best = d;
            }
        }
    }
    if (groups.size() != bars.size()) {
        t.misses.push_back("the engraved staves cannot be grouped into " + std::to_string(bars.size()) +
                           " systems");
        return t;
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::vector<int>& staves = groups[g];
        const std::string name = "system " + std::to_string(g + 1) + ": ";
        // the found run of staves holding the system's first stave
        int first = -1;
        for (int s = 0; s < count && first < 0; ++s)
            if (of[s] == staves.front()) first = s;
        if (first < 0) {
            t.misses.push_back(name + "its first stave was not found");
            continue;
        }
        while (first > 0 && (list->staves[first].systemLinks & kStaveJoinsPrevious)) --first;
        int last = first;
        while (last + 1 < count && (list->staves[last].systemLinks & kStaveJoinsNext)) ++last;
        std::vector<int> run;
        for (int s = first; s <= last; ++s) run.push_back(of[s]);
        if (run != staves) {
            t.misses.push_back(name + "its " + std::to_string(staves.size()) + " staves found in a run of " +
                               std::to_string(last - first + 1) + " joined staves");
            continue;
        }
        ++t.found;
        std::map<int, int> votes;
        std::string each;
        for (int s = first; s <= last; ++s) {
            const int b = FoundBars(list->staves[s], *page.BarlinesOf(s));
            ++votes[b];
            each += (each.empty() ? "" : ",") + std::to_string(b);
        }
        int found = 0, most = 0;
        for (const auto& [b, n] : votes)
            if (n > most) {
                found = b;
                most = n;
            }
        if (found == bars[g]) {
            ++t.barsExact;
            continue;
        }
        std::string cause;
        const double top = engraved[static_cast<std::size_t>(staves.front())].y[0];
        const double bottom = engraved[static_cast<std::size_t>(staves.back())].y[4];
        for (int s = first; drawing && s <= last; ++s) {
            const std::string d =
                BarDifferences(list->staves[s], *page.BarlinesOf(s),
                               engraved[static_cast<std::size_t>(of[s])], *drawing, top, bottom);
            if (!d.empty()) cause += "; stave " + std::to_string(s - first + 1) + ":" + d;
        }
        if (drawing && cause.empty()) cause = "; found as drawn: a barline drawn within a measure";
        t.misses.push_back(name + std::to_string(found) + " bars (staves " + each + "), engraved " +
                           std::to_string(bars[g]) + cause);
    }
    return t;
}

}  // namespace lytest
