// The whole recognition of the 24 real songs, measured as a musician gets it: every page of a
// song recognised by lyrano_recognize (the program's own File > Recognize and Save As, a process
// of its own), the score's MIDI file scored note by note against the song's truth MIDI by
// bench/recognition_score.py (pitch and onset within a sixteenth; also with duration), the
// written notes of the score's MusicXML against the song's MusicXML (bar, onset, pitch step and
// duration all the same; of the notes placed right, the share with the right alteration and the
// right duration), the clef, key and time signature in force on every staff at every bar, the rests
// and dynamics, the systems and bars of the score against the engraving's, the score's
// lyric syllables, title and composer against the truth MusicXML's (bench/text_score.py), and the
// recognition's seconds a page.
// Song by song, then all songs; the closing note says how many truth notes no recognition can
// match (grace notes) and how many more the truth plays than are written (repeats, ornaments).
//
//   lyrano_bench --benchmark_filter=RecognitionSongs
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/song_benchmarks.h"
#include "tests/support/shell_words.h"

namespace {

namespace fs = std::filesystem;
using lytest::ReadTextFile;
using lytest::RunShell;
using lytest::ScoreWords;
using lytest::ShellQuoted;

struct Tally {
    int songs = 0, made = 0;    // songs, and those a score was made of
    int pages = 0;              // the engraving's pages (MuseScore's drawings of them)
    int recognisedPages = 0;    // page images recognised
    double seconds = 0;         // the recognition's own time (from Recognize to the score)
    double processSeconds = 0;  // lyrano_recognize as a whole process
    int truth = 0, found = 0;   // notes
    int matched = 0, matchedDuration = 0;
    int grace = 0, written = 0;         // truth notes that are grace notes; notes the truth writes
    int systems = 0, foundSystems = 0;  // the engraving's, the score's
    int bars = 0, foundBars = 0;
    int exact = 0;  // songs with the engraving's systems and bars, as many of each
    // Lyric syllables of the truth, found, and read right; songs whose title and composer were read.
    int syllables = 0, syllablesFound = 0, syllablesRight = 0;
    int titles = 0, composers = 0;
    // written notes: (bar, onset, step, duration) of the score's MusicXML against the truth's
    int notesTruth = 0, notesFound = 0, notesMatched = 0;
    // notes placed right (bar, onset, step), and of them with the right alteration and duration
    int notesPlaced = 0, alterRight = 0, durationRight = 0;
    // staff-bars with a clef, key, time in force in the truth, and those the score has the same
    int clefs = 0, clefsRight = 0, keys = 0, keysRight = 0, times = 0, timesRight = 0;
    int rests = 0, restsFound = 0, restsMatched = 0;
    int dynamics = 0, dynamicsFound = 0, dynamicsMatched = 0;

    void Add(const Tally& t) {
        songs += t.songs, made += t.made, pages += t.pages, recognisedPages += t.recognisedPages;
        seconds += t.seconds;
        processSeconds += t.processSeconds, truth += t.truth, found += t.found, matched += t.matched;
        matchedDuration += t.matchedDuration, grace += t.grace, written += t.written, systems += t.systems;
        foundSystems += t.foundSystems, bars += t.bars, foundBars += t.foundBars, exact += t.exact;
        syllables += t.syllables, syllablesFound += t.syllablesFound, syllablesRight += t.syllablesRight;
        titles += t.titles, composers += t.composers;
        notesTruth += t.notesTruth, notesFound += t.notesFound, notesMatched += t.notesMatched;
        notesPlaced += t.notesPlaced, alterRight += t.alterRight, durationRight += t.durationRight;
        clefs += t.clefs, clefsRight += t.clefsRight, keys += t.keys, keysRight += t.keysRight;
        times += t.times, timesRight += t.timesRight;
        rests += t.rests, restsFound += t.restsFound, restsMatched += t.restsMatched;
        dynamics += t.dynamics, dynamicsFound += t.dynamicsFound, dynamicsMatched += t.dynamicsMatched;
    }
    static double Share(int part, int whole) { return whole ? double(part) / whole : 0.0; }
    double NotePrecision() const { return notesFound ? double(notesMatched) / notesFound : 0.0; }
    double NoteRecall() const { return notesTruth ? double(notesMatched) / notesTruth : 0.0; }
    double SecondsAPage() const { return recognisedPages ? seconds / recognisedPages : 0.0; }
    double Precision(int m) const { return found ? double(m) / found : 0.0; }
    double Recall(int m) const { return truth ? double(m) / truth : 0.0; }
    double F1(int m) const {
        const double p = Precision(m), r = Recall(m);
        return p + r > 0 ? 2 * p * r / (p + r) : 0.0;
    }
};

// The folder of the running program (<build>/bin), where lyrano_recognize is built beside it.
fs::path ProgramFolder() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

Tally MeasureSong(const lytest::RealSongs::Song& song, const std::string& name) {
    Tally t;
    t.songs = 1;
    while (fs::exists(song.PageSvg(t.pages))) ++t.pages;
    const fs::path dir = song.pages.parent_path();
    const fs::path midi = dir / "recognised.mid", log = dir / "recognised.log";
    // the score's MusicXML: recognised.xml, or a file a part
    auto xmlFiles = [&] {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("recognised", 0) == 0 && entry.path().extension() == ".xml")
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        return files;
    };
    for (const fs::path& old : xmlFiles()) fs::remove(old);
    const auto started = std::chrono::steady_clock::now();
    const int status = RunShell(ShellQuoted((ProgramFolder() / "lyrano_recognize").string()) + " " +
                                ShellQuoted(midi.string()) + " " + ShellQuoted(song.pages.string()) + " > " +
                                ShellQuoted(log.string()) + " 2>&1");
    t.processSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string said = ReadTextFile(log);
    std::smatch m;
    static const std::regex made(
        R"(recognised (\d+) pages in ([0-9.]+) s \([0-9.]+ s a page\): (\d+) parts, (\d+) systems, (\d+) bars)");
    if (status == 0 && std::regex_search(said, m, made)) {
        t.made = 1;
        t.recognisedPages = std::atoi(m[1].str().c_str());
        t.seconds = std::atof(m[2].str().c_str());
        t.foundSystems = std::atoi(m[4].str().c_str());
        t.foundBars = std::atoi(m[5].str().c_str());
    } else {
        static const std::regex refusal(R"(lyrano_recognize: [^\n]*)");
        const std::string why =
            std::regex_search(said, m, refusal) ? m[0].str() : "status " + std::to_string(status);
        std::fprintf(stderr, "  %s: no score: %s\n", name.c_str(), why.c_str());
    }
    const fs::path scores = dir / "recognised.score";
    std::string found;
    for (const fs::path& file : xmlFiles()) found += " " + ShellQuoted(file.string());
    if (found.empty()) found = " -";
    const std::string scorer = std::string(LYRANO_SOURCE_DIR) + "/bench/recognition_score.py";
    const std::string command = "python3 " + ShellQuoted(scorer) + " " + ShellQuoted(song.midi.string()) +
                                " " + (t.made ? ShellQuoted(midi.string()) : std::string("-")) + " --mscx " +
                                ShellQuoted(song.source.string()) + " --xml " +
                                ShellQuoted(song.xml.string()) + " --found-xml" + found + " > " +
                                ShellQuoted(scores.string()) + " 2>&1";
    if (RunShell(command) != 0) {
        std::fprintf(stderr, "  %s: the scorer failed: %s\n", name.c_str(), ReadTextFile(scores).c_str());
        return t;
    }
    auto w = ScoreWords(ReadTextFile(scores));
    t.truth = static_cast<int>(w["truth"]);
    t.found = static_cast<int>(w["found"]);
    t.matched = static_cast<int>(w["matched"]);
    t.matchedDuration = static_cast<int>(w["matched_duration"]);
    t.grace = static_cast<int>(w["grace"]);
    t.written = static_cast<int>(w["written"]);
    t.systems = static_cast<int>(w["systems"]);
    t.bars = static_cast<int>(w["bars"]);
    t.exact = t.made && t.foundSystems == t.systems && t.foundBars == t.bars;
    t.notesTruth = static_cast<int>(w["notes_truth"]);
    t.notesFound = static_cast<int>(w["notes_found"]);
    t.notesMatched = static_cast<int>(w["notes_matched"]);
    t.notesPlaced = static_cast<int>(w["notes_placed"]);
    t.alterRight = static_cast<int>(w["notes_alter_right"]);
    t.durationRight = static_cast<int>(w["notes_duration_right"]);
    t.clefs = static_cast<int>(w["clefs_truth"]);
    t.clefsRight = static_cast<int>(w["clefs_right"]);
    t.keys = static_cast<int>(w["keys_truth"]);
    t.keysRight = static_cast<int>(w["keys_right"]);
    t.times = static_cast<int>(w["times_truth"]);
    t.timesRight = static_cast<int>(w["times_right"]);
    t.rests = static_cast<int>(w["rests_truth"]);
    t.restsFound = static_cast<int>(w["rests_found"]);
    t.restsMatched = static_cast<int>(w["rests_matched"]);
    t.dynamics = static_cast<int>(w["dynamics_truth"]);
    t.dynamicsFound = static_cast<int>(w["dynamics_found"]);
    t.dynamicsMatched = static_cast<int>(w["dynamics_matched"]);

    // The words: lyric syllables against the truth's, title and composer.
    const fs::path words = dir / "recognised.words", wordScores = dir / "recognised.wordscore";
    const std::string wordScorer = std::string(LYRANO_SOURCE_DIR) + "/bench/text_score.py";
    if (RunShell("python3 " + ShellQuoted(wordScorer) + " " + ShellQuoted(song.xml.string()) + " " +
                 (t.made && fs::exists(words) ? ShellQuoted(words.string()) : std::string("-")) + " > " +
                 ShellQuoted(wordScores.string()) + " 2>&1") != 0) {
        std::fprintf(stderr, "  %s: the word scorer failed: %s\n", name.c_str(),
                     ReadTextFile(wordScores).c_str());
        return t;
    }
    w = ScoreWords(ReadTextFile(wordScores));
    t.syllables = static_cast<int>(w["syllables"]);
    t.syllablesFound = static_cast<int>(w["found"]);
    t.syllablesRight = static_cast<int>(w["right"]);
    t.titles = static_cast<int>(w["title"]);
    t.composers = static_cast<int>(w["composer"]);
    if (t.made && t.pages != t.recognisedPages)
        std::fprintf(stderr, "  %s: %d pages recognised of %d engraved\n", name.c_str(), t.recognisedPages,
                     t.pages);
    return t;
}

void Report(benchmark::State& state, const Tally& t) {
    state.counters["pages"] = t.pages;
    state.counters["s_per_page"] = t.SecondsAPage();
    state.counters["notes_truth"] = t.truth;
    state.counters["notes_found"] = t.found;
    state.counters["precision"] = t.Precision(t.matched);
    state.counters["recall"] = t.Recall(t.matched);
    state.counters["f1"] = t.F1(t.matched);
    state.counters["f1_duration"] = t.F1(t.matchedDuration);
    state.counters["systems_found"] = t.foundSystems;
    state.counters["systems_truth"] = t.systems;
    state.counters["bars_found"] = t.foundBars;
    state.counters["bars_truth"] = t.bars;
    state.counters["songs_exact"] = t.exact;
    state.counters["syllables_truth"] = t.syllables;
    state.counters["syllables_found"] = t.syllablesFound;
    state.counters["syllables_right"] = t.syllablesRight;
    state.counters["titles_read"] = t.titles;
    state.counters["composers_read"] = t.composers;
    state.counters["written_truth"] = t.notesTruth;
    state.counters["written_found"] = t.notesFound;
    state.counters["written_precision"] = t.NotePrecision();
    state.counters["written_recall"] = t.NoteRecall();
    state.counters["pitch_accuracy"] = Tally::Share(t.alterRight, t.notesPlaced);
    state.counters["duration_accuracy"] = Tally::Share(t.durationRight, t.notesPlaced);
    state.counters["clefs_right"] = Tally::Share(t.clefsRight, t.clefs);
    state.counters["keys_right"] = Tally::Share(t.keysRight, t.keys);
    state.counters["times_right"] = Tally::Share(t.timesRight, t.times);
    state.counters["rests_matched"] = t.restsMatched;
    state.counters["dynamics_matched"] = t.dynamicsMatched;
}

void PrintRow(const std::string& name, const Tally& t) {
    std::fprintf(
        stderr,
        "%-12.12s pages %3d %6.3f s a page (process %5.1f s) | notes truth %5d (grace %3d, written %5d) "
        "found %5d: P %.3f R %.3f F1 %.3f, with duration P %.3f R %.3f F1 %.3f | systems %3d of %3d, bars "
        "%4d of %4d | written notes %5d found %5d matched %5d: P %.3f R %.3f | syllables %4d found %4d right "
        "%4d (%.1f %%) | title %d of %d, composer %d of %d\n",
        name.c_str(), t.pages, t.SecondsAPage(), t.processSeconds, t.truth, t.grace, t.written, t.found,
        t.Precision(t.matched), t.Recall(t.matched), t.F1(t.matched), t.Precision(t.matchedDuration),
        t.Recall(t.matchedDuration), t.F1(t.matchedDuration), t.foundSystems, t.systems, t.foundBars, t.bars,
        t.notesTruth, t.notesFound, t.notesMatched, t.NotePrecision(), t.NoteRecall(), t.syllables,
        t.syllablesFound, t.syllablesRight, t.syllables ? 100.0 * t.syllablesRight / t.syllables : 0.0,
        t.titles, t.songs, t.composers, t.songs);
    std::fprintf(
        stderr,
        "%-12.12s   placed %5d: pitch %.3f duration %.3f | in force at a bar: clef %.3f key %.3f time "
        "%.3f | rests %4d found %4d matched %4d | dynamics %3d found %3d matched %3d\n",
        "", t.notesPlaced, Tally::Share(t.alterRight, t.notesPlaced),
        Tally::Share(t.durationRight, t.notesPlaced), Tally::Share(t.clefsRight, t.clefs),
        Tally::Share(t.keysRight, t.keys), Tally::Share(t.timesRight, t.times), t.rests, t.restsFound,
        t.restsMatched, t.dynamics, t.dynamicsFound, t.dynamicsMatched);
    if (t.songs > 1)
        std::fprintf(
            stderr,
            "%d songs, a score made of %d, with as many systems and bars as engraved of %d. Of the truth's "
            "%d notes %d (%.1f %%) are grace notes, which no "
            "recognition can match. The songs write %d notes besides; the truth plays %+d notes against "
            "them (more: repeats played again, ornaments; fewer: voices the song mutes, unisons merged), "
            "which a recognised score played as written cannot match either.\n",
            t.songs, t.made, t.exact, t.truth, t.grace, t.truth ? 100.0 * t.grace / t.truth : 0.0, t.written,
            t.truth - t.grace - t.written);
}

const bool registered = lybench::RegisterSongTallies<Tally>(
    "RecognitionSongs",
    [](const lytest::RealSongs::Song& song, const fs::path& source) {
        return MeasureSong(song, source.stem().string().substr(0, 12));
    },
    Report, PrintRow);

}  // namespace
