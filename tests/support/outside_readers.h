#pragma once
// Readers of the program's files that are not the program: python3-mido for MIDI files,
// MuseScore 3 for MusicXML (played back as a MIDI file) and pdfinfo for PDF files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shell_words.h"
#include "tests/support/test_support.h"

namespace lytest {

constexpr const char* kMuseScore = "/usr/bin/mscore3";
constexpr const char* kPython = "/usr/bin/python3";

struct PlayedNote {
    int pitch = 0;
    int onset = 0;     // in ticks of 480 per quarter
    int duration = 0;  // the same
};

// The notes of the MIDI file MID as python3-mido reads them, by onset then pitch; the script and
// its log go into DIR. Empty, with the reason in ERROR, when mido could not read the file.
inline std::vector<PlayedNote> ReadNotesWithMido(const std::string& mid, const TempDir& dir,
                                                 std::string& error) {
    const std::string notes = (dir / "notes.txt").string();
    const std::string log = (dir / "mido.log").string();
    const std::string script = (dir / "notes.py").string();
    std::ofstream(script)
        << "import sys, mido\n"
           "m = mido.MidiFile(sys.argv[1])\n"
           "scale = 480.0 / m.ticks_per_beat\n"
           "out = []\n"
           "for track in m.tracks:\n"
           "    now = 0; on = {}\n"
           "    for e in track:\n"
           "        now += e.time\n"
           "        if e.type == 'note_on' and e.velocity > 0:\n"
           "            on[(e.channel, e.note)] = now\n"
           "        elif e.type in ('note_on', 'note_off') and (e.channel, e.note) in on:\n"
           "            start = on.pop((e.channel, e.note))\n"
           "            out.append((round(start * scale), e.note, round((now - start) * scale)))\n"
           "for start, note, length in sorted(out):\n"
           "    print(note, start, length)\n";
    const std::string read = std::string(kPython) + " " + ShellQuoted(script) + " " + ShellQuoted(mid) +
                             " > " + ShellQuoted(notes) + " 2> " + ShellQuoted(log);
    if (std::system(read.c_str()) != 0) {
        error = "mido could not read " + mid + ": " + ReadFileBytes(log);
        return {};
    }
    std::vector<PlayedNote> played;
    std::istringstream in(ReadFileBytes(notes));
    PlayedNote n;
    while (in >> n.pitch >> n.onset >> n.duration) played.push_back(n);
    return played;
}

// MuseScore 3 imports XML and writes it as a MIDI file; mido reads the notes back. MuseScore runs
// offscreen with its settings in DIR.
inline std::vector<PlayedNote> PlayThroughMuseScore(const std::string& xml, const TempDir& dir,
                                                    std::string& error) {
    const std::string home = (dir / "home").string();
    const std::string mid = (dir / "played.mid").string();
    const std::string log = (dir / "musescore.log").string();
    std::filesystem::remove(mid);
    const std::string env =
        "HOME=" + ShellQuoted(home) + " XDG_CONFIG_HOME=" + ShellQuoted(home + "/.config") +
        " XDG_DATA_HOME=" + ShellQuoted(home + "/.local/share") +
        " XDG_CACHE_HOME=" + ShellQuoted(home + "/.cache") + " QT_QPA_PLATFORM=offscreen ";
    std::filesystem::create_directories(home);
    const std::string convert = env + "timeout 120 " + kMuseScore + " -o " + ShellQuoted(mid) + " " +
                                ShellQuoted(xml) + " > " + ShellQuoted(log) + " 2>&1";
    if (std::system(convert.c_str()) != 0 || !std::filesystem::exists(mid)) {
        error = "MuseScore did not convert the file: " + ReadFileBytes(log);
        return {};
    }
    return ReadNotesWithMido(mid, dir, error);
}

// Why the outside readers of MIDI and MusicXML cannot run here, or "".
inline std::string MissingReaders() {
    if (std::system("command -v xmllint > /dev/null 2>&1") != 0)
        return "xmllint (libxml2-utils) is not installed";
    if (!std::filesystem::exists(kMuseScore)) return "MuseScore 3 (musescore3) is not installed";
    if (std::system((std::string(kPython) + " -c 'import mido' > /dev/null 2>&1").c_str()) != 0)
        return "python3-mido is not installed";
    return {};
}

// Pages of a PDF file by pdfinfo; -1 when it cannot tell.
inline int PdfPages(const std::string& path) {
    FILE* pipe = ::popen(("pdfinfo " + ShellQuoted(path) + " 2>/dev/null").c_str(), "r");
    if (!pipe) return -1;
    char line[256];
    int pages = -1;
    while (std::fgets(line, sizeof line, pipe))
        if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
    ::pclose(pipe);
    return pages;
}

}  // namespace lytest
