// The page text recogniser's reading of the 24 real songs: every page's bands between the staves
// (the staves as the staff stage finds them) read into word lines, the words counted against the
// truth MusicXML's lyric syllables as a bag (a truth syllable is read when a word of the same text
// was read on the song's pages, each word once), and the title and composer looked for among the
// lines' phrases (words closer than twice the tallest word's height, as plain text is cut), by
// bench/text_score.py --bag. This measures the reading alone, not the placing of syllables under
// notes, which needs the recognised notes. Also the text phase's milliseconds a page.
//
//   lyrano_bench --benchmark_filter=PageTextSong
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "bench/song_benchmarks.h"
#include "images/image_files.h"
#include "recognition/text/text_reader.h"
#include "recognition/text/text_recognizer.h"
#include "tests/recognition/staff_page.h"
#include "tests/support/real_songs.h"
#include "tests/support/shell_words.h"

namespace {

namespace fs = std::filesystem;
using lytest::ScoreWords;
using lytest::ShellQuoted;

struct ListDeleter {
    void operator()(ly::ImageShell* list) const { ly::FreeImageList(list); }
};
using Pages = std::unique_ptr<ly::ImageShell, ListDeleter>;

struct Tally {
    int songs = 0, pages = 0;
    int syllables = 0, words = 0, read = 0;  // truth syllables, words read, syllables read
    int titles = 0, composers = 0;
    double seconds = 0;

    void Add(const Tally& t) {
        songs += t.songs, pages += t.pages, syllables += t.syllables, words += t.words, read += t.read;
        titles += t.titles, composers += t.composers, seconds += t.seconds;
    }
    double MsAPage() const { return pages ? 1000 * seconds / pages : 0.0; }
};

// The line's words as phrases, cut where the next word begins more than twice the tallest word's
// height to the right.
void WritePhrases(const CTextWordLine& line, std::ostream& out) {
    int tallest = 0;
    for (const CTextChar& w : line.words) tallest = std::max(tallest, w.bottom - w.top);
    std::string phrase;
    int right = 0;
    for (const CTextChar& w : line.words) {
        if (!phrase.empty() && w.left - right > 2 * tallest) {
            out << "text\t" << phrase << "\n";
            phrase.clear();
        }
        right = phrase.empty() ? w.right : std::max(right, w.right);
        phrase += (phrase.empty() ? "" : " ") + w.text;
    }
    if (!phrase.empty()) out << "text\t" << phrase << "\n";
}

Tally MeasureSong(const lytest::RealSongs::Song& song) {
    Tally t;
    t.songs = 1;
    const fs::path dir = song.pages.parent_path();
    const fs::path words = dir / "pagetext.words", scores = dir / "pagetext.wordscore";
    std::ofstream out(words);
    int code = 0;
    Pages pages(ly::OpenImageFileBilevel(song.pages.string(), false, &code));
    for (int p = 0; pages && p < ly::GetImageCount(pages.get()); ++p) {
        const ly::RasterImage* ink = ly::GetImageAt(pages.get(), p);
        lytest::StaffPage page(ink);
        if (!page.result()) continue;
        ++t.pages;
        CTextRecognizer text(nullptr);
        const auto start = std::chrono::steady_clock::now();
        text.RecognizePageText(ink, *page.recognizer().Staves(), nullptr);
        t.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const CTextWordLine& line : text.Reader().WordLines()) {
            WritePhrases(line, out);
            for (const CTextChar& w : line.words) out << "lyric\t0\t" << w.text << "\t \n";
        }
    }
    out.close();
    const std::string scorer = std::string(LYRANO_SOURCE_DIR) + "/bench/text_score.py";
    if (std::system(("python3 " + ShellQuoted(scorer) + " --bag " + ShellQuoted(song.xml.string()) + " " +
                     ShellQuoted(words.string()) + " > " + ShellQuoted(scores.string()) + " 2>&1")
                        .c_str()) != 0) {
        std::fprintf(stderr, "  the word scorer failed on %s\n", words.c_str());
        return t;
    }
    std::ifstream in(scores);
    auto w = ScoreWords(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    t.syllables = static_cast<int>(w["syllables"]);
    t.words = static_cast<int>(w["found"]);
    t.read = static_cast<int>(w["right"]);
    t.titles = static_cast<int>(w["title"]);
    t.composers = static_cast<int>(w["composer"]);
    return t;
}

void Report(benchmark::State& state, const Tally& t) {
    state.counters["pages"] = t.pages;
    state.counters["syllables_truth"] = t.syllables;
    state.counters["words_read"] = t.words;
    state.counters["syllables_read"] = t.read;
    state.counters["titles_read"] = t.titles;
    state.counters["composers_read"] = t.composers;
    state.counters["ms_per_page"] = t.MsAPage();
}

void PrintRow(const std::string& name, const Tally& t) {
    std::fprintf(stderr,
                 "%-40.40s pages %3d | syllables %5d read %5d (%5.1f %%) of %5d words | title %2d of %2d, "
                 "composer %2d of %2d | %4.0f ms a page\n",
                 name.c_str(), t.pages, t.syllables, t.read, t.syllables ? 100.0 * t.read / t.syllables : 0.0,
                 t.words, t.titles, t.songs, t.composers, t.songs, t.MsAPage());
}

const bool registered = lybench::RegisterSongTallies<Tally>(
    "PageTextSong", [](const lytest::RealSongs::Song& song, const fs::path&) { return MeasureSong(song); },
    Report, PrintRow);

}  // namespace
