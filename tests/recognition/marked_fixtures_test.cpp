// Values and marks of recognised LilyPond fixtures, read back from the MusicXML the program saves
// (lyrano_recognize: File > Recognize, then Save As): unbeamed stems with one, two and three
// flags, dotted notes (and flags whose tips are no dots), and staccato, accent, tenuto, marcato
// and fermata marks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/shell_words.h"

namespace marked_fixtures_test {

namespace fs = std::filesystem;

struct Note {
    std::string pitch;  // step and octave, e.g. "B4"
    std::string type;   // eighth, 16th, ...
    int dots = 0;
    std::string marks;  // the articulations and fermata, in the order written, space-separated
};

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    const auto a = text.find(open);
    if (a == std::string::npos) return "";
    const auto b = text.find(close, a + open.size());
    return b == std::string::npos ? "" : text.substr(a + open.size(), b - a - open.size());
}

int Count(const std::string& text, const std::string& word) {
    int n = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// The notes of a MusicXML file in the order written (rests left out).
std::vector<Note> ReadNotes(const fs::path& file) {
    std::ifstream in(file);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    std::vector<Note> out;
    for (auto at = text.find("<note"); at != std::string::npos; at = text.find("<note", at + 1)) {
        const auto end = text.find("</note>", at);
        if (end == std::string::npos) break;
        const std::string note = text.substr(at, end - at);
        if (note.find("<pitch>") == std::string::npos) continue;
        Note n;
        n.pitch = Between(note, "<step>", "</step>") + Between(note, "<octave>", "</octave>");
        n.type = Between(note, "<type>", "</type>");
        n.dots = Count(note, "<dot/>");
        for (const char* mark : {"staccato", "accent", "strong-accent", "tenuto", "fermata"})
            if (note.find("<" + std::string(mark)) != std::string::npos)
                n.marks += (n.marks.empty() ? "" : " ") + std::string(mark);
        out.push_back(n);
    }
    return out;
}

std::string Describe(const Note& n) {
    return n.pitch + ":" + n.type + std::string(static_cast<std::size_t>(n.dots), '.') +
           (n.marks.empty() ? "" : "[" + n.marks + "]");
}

fs::path Program() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "lyrano_recognize";
}

// FIXTURE recognised into a folder of its own; its notes.
std::vector<Note> Recognise(const std::string& fixture) {
    std::error_code ec;
    const fs::path program = Program();
    const fs::path work = fs::path(testing::TempDir()) / ("marked-" + fixture);
    fs::remove_all(work, ec);
    fs::create_directories(work);
    const fs::path page =
        fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily" / (fixture + ".tif");
    lytest::RunShell(lytest::ShellQuoted(program.string()) + " " +
                     lytest::ShellQuoted((work / "r.mid").string()) + " " +
                     lytest::ShellQuoted(page.string()) + " > " +
                     lytest::ShellQuoted((work / "r.log").string()) + " 2>&1");
    return ReadNotes(work / "r.xml");
}

// Every expected note, in order, among the recognised ones (others may stand between them).
void ExpectInOrder(const std::vector<Note>& found, const std::vector<Note>& expected) {
    std::string all;
    for (const Note& n : found) all += Describe(n) + " ";
    std::size_t k = 0;
    for (const Note& e : expected) {
        while (k < found.size() && Describe(found[k]) != Describe(e)) ++k;
        EXPECT_LT(k, found.size()) << "missing " << Describe(e) << " in " << all;
        if (k == found.size()) return;
        ++k;
    }
}

TEST(MarkedFixtures, UnbeamedFlagsAndDotsGiveTheirValues) {
    if (!fs::exists(Program())) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    const std::vector<Note> found = Recognise("flags-dots");
    ExpectInOrder(found, {
                             {"G4", "eighth", 0, ""},                                    // one flag, stem up
                             {"A4", "16th", 0, ""},                                      // two
                             {"B4", "32nd", 0, ""},                                      // three, stem down
                             {"C5", "32nd", 0, ""},           {"D5", "quarter", 1, ""},  // a dotted quarter
                             {"E5", "eighth", 0, ""},         {"F5", "16th", 0, ""},
                             {"G5", "32nd", 0, ""},           {"C5", "eighth", 0, ""},
                             {"D5", "16th", 0, ""},           {"E5", "32nd", 0, ""},
                             {"F5", "32nd", 0, ""},           {"E5", "quarter", 0, ""},
                             {"D5", "eighth", 1, ""},         {"C5", "16th", 0, ""},  // a dotted eighth
                             {"B4", "quarter", 0, ""},        {"A4", "quarter", 1, ""},
                             {"B4", "eighth", 0, ""},         {"C5", "quarter", 0, "staccato"},
                             {"D5", "quarter", 0, "tenuto"},  {"E5", "quarter", 0, "accent"},
                             {"F5", "quarter", 0, "fermata"}, {"F5", "quarter", 0, "staccato"},
                             {"E5", "quarter", 0, "tenuto"},  {"D5", "quarter", 0, "accent"},
                             {"C5", "quarter", 0, "fermata"},
                         });
}

TEST(MarkedFixtures, ADottedQuarterAnUnbeamedEighthAndTheMarksOfTheAccidentalsPage) {
    if (!fs::exists(Program())) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    const std::vector<Note> found = Recognise("accidentals-marks");
    ExpectInOrder(found, {
                             {"A5", "quarter", 1, ""},
                             {"B5", "eighth", 0, ""},
                             {"C6", "quarter", 0, ""},
                             {"C6", "quarter", 0, "staccato"},
                             {"D6", "quarter", 0, "accent"},
                             {"E6", "quarter", 0, "tenuto"},
                             {"F6", "quarter", 0, "fermata"},
                             {"G6", "quarter", 1, "staccato"},
                             {"F6", "eighth", 0, ""},
                             {"E6", "quarter", 0, "strong-accent"},
                             {"D6", "quarter", 0, ""},
                         });
}

TEST(MarkedFixtures, AFlagWhoseTipHangsBesideTheHeadsIsNoDot) {
    if (!fs::exists(Program())) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    const std::vector<Note> found = Recognise("flag-tips");
    // every note of the page, so none but the dotted eighth may carry a dot
    ExpectInOrder(
        found,
        {
            {"D4", "eighth", 0, ""},  // the upbeat
            {"E4", "quarter", 0, ""}, {"D4", "eighth", 0, ""},
            {"C4", "eighth", 0, ""},  {"F4", "eighth", 0, ""},
            {"E4", "eighth", 0, ""},  {"D4", "eighth", 1, ""},  // its dot right of a flag of the usual length
            {"C4", "16th", 0, ""},    {"G4", "eighth", 0, ""},
            {"F4", "eighth", 0, ""},  {"E4", "quarter", 0, ""},
            {"D4", "eighth", 0, ""},  {"E4", "eighth", 0, ""},
            {"F4", "eighth", 0, ""},  {"G4", "eighth", 0, ""},
            {"A4", "eighth", 0, ""},  {"G4", "eighth", 0, ""},
            {"F4", "quarter", 0, ""}, {"E4", "eighth", 0, ""},
            {"D4", "eighth", 0, ""},  {"C4", "quarter", 0, ""},
        });
    EXPECT_EQ(found.size(), 21u);
}

}  // namespace marked_fixtures_test
