// Stem candidates on the 24 real songs of ../shared/data/lieder-dev (rendered by MuseScore 3 at
// 300 dpi): every page through the staff and barline stages, then the search bands of every bar
// and the stem candidate search, as the symbol stages run them; the candidates judged one to one
// against the stems MuseScore drew (a stem matches a candidate whose columns hold it within two
// pixels and whose rows cover at least half of it). Song by song, then all songs: recall and
// precision, and the stemmed chords of the song's MusicXML as a check of the drawn count. The
// candidates then become stem tables, which trace beam lines at the stem ends: of the drawn stems
// a beam holds (and a candidate found), how many got a line at that end, and how many unbeamed
// stems got one anyway.
//
//   lyrano_bench --benchmark_filter=StemCandidates
//
// With LYRANO_STEM_PICTURES set to a folder, each page is also written there as a PPM with the
// candidates in red and the missed stems in blue.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/song_benchmarks.h"
#include "images/image_files.h"
#include "images/raster_image.h"
#include "recognition/stems/loc_owner.h"
#include "recognition/stems/stem_candidate_finder.h"
#include "recognition/stems/stem_table.h"
#include "recognition/symbols/loc_exc.h"
#include "tests/recognition/engraved_staves.h"
#include "tests/recognition/staff_page.h"
#include "tests/support/real_songs.h"

namespace {

struct ListDeleter {
    void operator()(ly::ImageShell* list) const { ly::FreeImageList(list); }
};
using Pages = std::unique_ptr<ly::ImageShell, ListDeleter>;

struct NoObstacles : IStemObstacles {
    int ItemCount(int) const override { return 0; }
    RECT Item(int, int) const override { return RECT{}; }
    bool IsClaimed(RECT*) const override { return false; }
};

struct Owner : ILocOwner {
    explicit Owner(const CPageRecognizer& r) : r(r) {}
    const CRleImage& Image() const override { return r.Rle(); }
    const CPageRecognizer& Page() const override { return r; }
    const CPageRecognizer& r;
};

struct Tally {
    int pages = 0;
    int truth = 0, found = 0, matched = 0;
    int xmlStems = 0;  // stemmed chords of the MusicXML
    int beamed = 0;    // drawn stems with a beam at an end; of those found, with a line there
    int beamedMatched = 0, beamedTraced = 0;
    int unbeamedTraced = 0;  // found stems without a beam that got a line
    double seconds = 0;

    void Add(const Tally& t) {
        pages += t.pages, truth += t.truth, found += t.found, matched += t.matched;
        xmlStems += t.xmlStems, seconds += t.seconds;
        beamed += t.beamed, beamedMatched += t.beamedMatched, beamedTraced += t.beamedTraced;
        unbeamedTraced += t.unbeamedTraced;
    }
    double Recall() const { return truth ? double(matched) / truth : 0; }
    double Precision() const { return found ? double(matched) / found : 0; }
};

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stemmed chords of a MusicXML file: notes with a stem up or down that do not join the chord
// before them.
int StemmedChords(const std::filesystem::path& xml) {
    const std::string text = ReadText(xml);
    int count = 0;
    for (std::size_t at = text.find("<note"); at != std::string::npos; at = text.find("<note", at + 5)) {
        const std::size_t end = text.find("</note>", at);
        if (end == std::string::npos) break;
        const std::string note = text.substr(at, end - at);
        if (note.find("<chord/>") != std::string::npos) continue;
        if (note.find("<stem>up</stem>") != std::string::npos ||
            note.find("<stem>down</stem>") != std::string::npos)
            ++count;
    }
    return count;
}

// The boxes of the beams MuseScore drew, in pixels at 300 dpi.
std::vector<Rect16> EngravedBeams(const std::filesystem::path& svg) {
    const std::string text = ReadText(svg);
    std::vector<Rect16> out;
    const std::string tag = "<path class=\"Beam\"";
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + tag.size())) {
        const std::size_t d = text.find(" d=\"", at);
        if (d == std::string::npos) break;
        std::string points = text.substr(d + 4, text.find('"', d + 4) - d - 4);
        for (char& c : points)
            if (c == 'M' || c == 'L' || c == ',') c = ' ';
        std::istringstream values(points);
        double x, y, l = 1e9, t = 1e9, r = -1e9, b = -1e9;
        while (values >> x >> y)
            l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        const double k = 300.0 / 360.0;
        if (r >= l)
            out.push_back(Rect16{static_cast<std::int16_t>(l * k), static_cast<std::int16_t>(t * k),
                                 static_cast<std::int16_t>(r * k + 1), static_cast<std::int16_t>(b * k + 1)});
    }
    return out;
}

// The first barline record of each stave that does not end well left of its stave's start, as
// the system layout numbers the bars from.
void NumberBars(CPageRecognizer& r) {
    StaveList& list = *r.Staves();
    for (int first = 0; first < list.count;) {
        const int last = LastStaveOfSystem(list, first);
        int count = r.BarlinesOf(first)->Count();
        for (int k = first; k <= last; ++k) count = std::min(count, r.BarlinesOf(k)->Count());
        int e = 1;
        for (; e < count; ++e) {
            bool early = false;
            for (int k = first; k <= last; ++k)
                early |= (*r.BarlinesOf(k))[e].right < list.staves[k].startX - 2 * r.Unit();
            if (!early) break;
        }
        for (int k = first; k <= last; ++k) r.BarlinesOf(k)->BottomEnds() = static_cast<std::int16_t>(e);
        first = last + 1;
    }
}

void Picture(const std::filesystem::path& file, const ly::RasterImage* page, const std::vector<Rect16>& found,
             const std::vector<lytest::EngravedStroke>& missed) {
    const int w = ly::GetImageWidth(page), h = ly::GetImageHeight(page);
    std::vector<unsigned char> rgb(std::size_t(w) * h * 3, 255);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = ly::GetImageRow(page, y);
        for (int x = 0; x < w; ++x)
            if (row[x >> 3] & (0x80 >> (x & 7))) std::fill_n(&rgb[(std::size_t(y) * w + x) * 3], 3, 120);
    }
    // a frame two pixels wide either side of a box
    auto frame = [&](int l, int t, int r, int b, unsigned char red, unsigned char blue) {
        for (int y = std::max(0, t); y < std::min(h, b); ++y)
            for (int x = std::max(0, l - 2); x < std::min(w, r + 2); ++x)
                if (x < l || x >= r) {
                    unsigned char* p = &rgb[(std::size_t(y) * w + x) * 3];
                    p[0] = red, p[1] = 0, p[2] = blue;
                }
    };
    for (const Rect16& f : found) frame(f.left, f.top, f.right, f.bottom, 255, 0);
    for (const auto& m : missed) frame(int(m.x) - 1, int(m.top), int(m.x) + 2, int(m.bottom), 0, 255);
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
}

// The candidates of every stave of the page and, for each, its stem's beam lines (bit 1 top,
// bit 2 bottom).
void FindStems(lytest::StaffPage& page, std::vector<Rect16>* found, std::vector<int>* lines) {
    CPageRecognizer& r = page.recognizer();
    NoObstacles none;
    CStemCandidateFinder finder;
    finder.Init(&r.Rle(), &r, &none);
    Owner owner(r);
    const std::size_t length = std::max(r.Width(), r.Height()) + 16;
    std::vector<std::int16_t> storage(length * CStaveParams::kTrackBuffers);
    std::int16_t* buffers[CStaveParams::kTrackBuffers];
    for (int k = 0; k < CStaveParams::kTrackBuffers; ++k) buffers[k] = storage.data() + k * length;
    for (int s = 0; s < page.count(); ++s) {
        finder.SetStave(s);
        for (int a = 1; a < BarlineList::kRecords && r.PrepareBarSymbols(a, s); ++a)
            finder.Search(r.SymbolContext(), r.SymbolWindow());
        finder.DropContained();
        auto table = std::make_unique<CLocStemTable>(&owner);
        const StaveRecord& record = page.stave(s);
        const int d = record.columns[0].y[4] - record.columns[0].y[0];
        try {
            table->Params().Setup(&record, &r.Page(), (((d + 16) >> 5) + ((d + 2) >> 2)) & 0xFF,
                                  (((d + 8) >> 4) + ((d + 2) >> 2)) & 0xFF);
            table->SetStave(buffers, finder.Candidates(), finder.Count());
        } catch (CLocExc* e) {
            delete e;
        }
        // the table passes over empty rectangles
        int stem = 0;
        for (int i = 0; i < finder.Count(); ++i) {
            int bits = 0;
            if (!IsRectEmpty16(finder.Candidate(i)) && stem < table->Count()) {
                bits = table->stems[stem].lines[0].present | table->stems[stem].lines[1].present << 1;
                ++stem;
            }
            lines->push_back(bits);
        }
        found->insert(found->end(), finder.Candidates(), finder.Candidates() + finder.Count());
        finder.Clear();
    }
}

Tally MeasureSong(const lytest::RealSongs::Song& song) {
    Tally t;
    t.xmlStems = StemmedChords(song.xml);
    int code = 0;
    Pages pages(ly::OpenImageFileBilevel(song.pages.string(), false, &code));
    const char* pictures = std::getenv("LYRANO_STEM_PICTURES");
    for (int p = 0; pages && p < ly::GetImageCount(pages.get()); ++p) {
        const ly::RasterImage* image = ly::GetImageAt(pages.get(), p);
        lytest::StaffPage page(image);
        ++t.pages;
        const std::vector<lytest::EngravedStroke> truth = lytest::EngravedStrokes(song.PageSvg(p), "Stem");
        const std::vector<Rect16> beams = EngravedBeams(song.PageSvg(p));
        t.truth += static_cast<int>(truth.size());
        std::vector<Rect16> found;
        std::vector<int> lines;
        if (page.result()) {
            const auto start = std::chrono::steady_clock::now();
            page.recognizer().GetBarlines();
            NumberBars(page.recognizer());
            FindStems(page, &found, &lines);
            t.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        t.found += static_cast<int>(found.size());
        // one to one, each drawn stem with the first free candidate that holds it
        std::vector<bool> used(found.size(), false);
        std::vector<lytest::EngravedStroke> missed;
        for (const auto& stem : truth) {
            // the ends of the stem a beam holds: 1 top, 2 bottom
            int beamEnd = 0;
            for (const Rect16& b : beams)
                if (stem.x >= b.left - 2 && stem.x <= b.right + 2) {
                    if (stem.top >= b.top - 3 && stem.top <= b.bottom + 3) beamEnd |= 1;
                    if (stem.bottom >= b.top - 3 && stem.bottom <= b.bottom + 3) beamEnd |= 2;
                }
            t.beamed += beamEnd != 0;
            bool hit = false;
            for (std::size_t i = 0; i < found.size() && !hit; ++i) {
                const Rect16& f = found[i];
                const double overlap =
                    std::min<double>(f.bottom, stem.bottom) - std::max<double>(f.top, stem.top);
                if (used[i] || stem.x < f.left - 2 || stem.x > f.right + 2 ||
                    overlap < (stem.bottom - stem.top) / 2)
                    continue;
                used[i] = hit = true;
                ++t.matched;
                if (beamEnd) {
                    ++t.beamedMatched;
                    t.beamedTraced += (lines[i] & beamEnd) != 0;
                } else {
                    t.unbeamedTraced += lines[i] != 0;
                }
            }
            if (!hit) missed.push_back(stem);
        }
        if (pictures)
            Picture(std::filesystem::path(pictures) /
                        (song.source.stem().string() + "-" + std::to_string(p + 1) + ".ppm"),
                    image, found, missed);
    }
    return t;
}

void Report(benchmark::State& state, const Tally& t) {
    state.counters["pages"] = t.pages;
    state.counters["stems"] = t.truth;
    state.counters["found"] = t.found;
    state.counters["recall"] = t.Recall();
    state.counters["precision"] = t.Precision();
    state.counters["ms_per_page"] = t.pages ? 1000 * t.seconds / t.pages : 0;
    state.counters["beamed"] = t.beamed;
    state.counters["beam_lines"] = t.beamedMatched ? double(t.beamedTraced) / t.beamedMatched : 0;
}

void PrintRow(const std::string& name, const Tally& t) {
    std::fprintf(
        stderr,
        "%-40s pages %2d stems %4d (xml %4d) found %4d matched %4d  recall %5.1f %%  precision %5.1f %%  "
        "%3.0f ms/page  beamed %3d found %3d with a line %3d; unbeamed with a line %3d\n",
        name.c_str(), t.pages, t.truth, t.xmlStems, t.found, t.matched, 100 * t.Recall(), 100 * t.Precision(),
        t.pages ? 1000 * t.seconds / t.pages : 0.0, t.beamed, t.beamedMatched, t.beamedTraced,
        t.unbeamedTraced);
}

const bool registered = lybench::RegisterSongTallies<Tally>(
    "StemCandidates",
    [](const lytest::RealSongs::Song& song, const std::filesystem::path&) { return MeasureSong(song); },
    Report, PrintRow);

}  // namespace
