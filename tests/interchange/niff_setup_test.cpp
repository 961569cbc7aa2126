// The NIFF and FFIN exporter's frame: whole minimal files compared with bytes written by hand
// from the format's tables, the file names of score parts, the results of failed exports and
// the setup section's fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interchange/niff/emf_fin.h"
#include "score/part.h"
#include "score/score.h"
#include "score/textstyle.h"
#include "score/voicetable.h"
#include "tests/interchange/niff_builder.h"
#include "tests/interchange/niff_file.h"
#include "tests/score/grid_fixture.h"

namespace niff_setup {

using nifftest::Bytes;

// ---------------------------------------------------------------- bytes by hand

Bytes Be(std::uint32_t value, int width) {
    // Writes the highest byte first, so Be(240, 2) is 00 F0. Bits above the width are dropped.
    Bytes b;
    for (int i = width - 1; i >= 0; --i) b.push_back(std::uint8_t(value >> (8 * i)));
    return b;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// ID, size, BODY and a zero when the size is odd.
Bytes Chunk(const std::string& id, const Bytes& body) {
    // The size field leaves out the padding, which the enclosing chunk does count: a body of 5
    // bytes says 5 but takes 8 + 5 + 1 = 14 bytes in its parent.
    Bytes out = Cat({Text(id), Be(std::uint32_t(body.size()), 4), body});
    if (body.size() % 2) out.push_back(0);
    return out;
}
Bytes List(const std::string& type, const Bytes& children) {
    // The four letters of the type belong to the list's size, so an empty list has size 4.
    return Chunk("LIST", Cat({Text(type), children}));
}
Bytes Zeroed(const std::string& s) { return Cat({Text(s), Bytes{0}}); }

// The chunk length table, short (6a, FFIN) or long (6b), in its order.
Bytes LengthTable(bool longForm) { return niffbuild::LengthTable(longForm); }

Bytes Info(const std::string& version, const Bytes& tags) {
    Bytes body = Text(version);
    // The version fills a field of exactly eight bytes, topped up with zeros. Six fixed bytes
    // follow, and the tags begin at byte 14.
    body.resize(8, 0);
    return Chunk("nnfo", Cat({body, Bytes{2, 1, 0x01, 0x2C, 0xFF, 0xFF}, tags}));
}

Bytes InfoList(const std::string& kind, const std::string& composer, const std::string& title) {
    Bytes texts = Cat({Chunk("ICOP", Zeroed(kind + " conversion: HALVORN, Linden, MA")),
                       Chunk("IENG", Zeroed("Lyrano Notation Engineering")),
                       Chunk("ISFT", Zeroed("HALVORN's LYRANO"))});
    // An empty composer or title leaves its chunk out altogether, and the composer comes before
    // the title. Changing this order breaks the byte comparisons.
    if (!composer.empty()) texts = Cat({texts, Chunk("IART", Zeroed(composer))});
    if (!title.empty()) texts = Cat({texts, Chunk("INAM", Zeroed(title))});
    return List("INFO", texts);
}

// ---------------------------------------------------------------- the scores

// A score of PARTS empty score parts (no pages), one instrument template "Piano"/"Pno." (a
// transposition of -2) and one text style Arial 12 pt bold italic.
struct Minimal {
    explicit Minimal(int parts) : g(0, 0) {
        // The grid already brings the first score part, so the loop adds only the remaining ones.
        for (int i = 1; i < parts; ++i) {
            auto* part = new CPart(++g.doc.counter);
            // The part is added to the score before it is initialised with that score, and nothing
            // in this fixture deletes it.
            g.score.AddPart(part);
            part->InitEmpty(&g.score);
        }
        VoiceTable& voices = g.score.GetVoiceTable();
        voices.count = 1;
        // Starting from a fresh template keeps every field not set here at its default, on which
        // the bytes written by hand depend.
        voices.entries[0] = VoiceTemplate{};
        voices.entries[0].index = 0;
        voices.entries[0].SetName("Piano");
        voices.entries[0].SetAbbreviation("Pno.");
        voices.entries[0].transpose = -2;
        CETextStyleMgr& styles = g.score.GetTextStyles();
        styles.SetSize(1);
        tagETextStyle style;
        style.SetName("Lyrics");
        style.SetFaceName("Arial");
        style.font.lfHeight = -12;
        style.font.lfWeight = 700;
        style.font.lfItalic = 1;
        styles.SetAt(0, style);
    }
    // Exports to the fixture's folder and hands back the bytes found under the chosen name,
    // keeping the result and the path for later checks. A NIFF export of several score parts
    // writes other names instead, so such a test has to look into the folder and not at these
    // bytes.
    Bytes Export(int type, const std::string& name = "minimal.nif") {
        const std::string path = (dir / name).string();
        CEMF_FIN exporter;
        result = exporter.Export(&g.score, path, type);
        const std::string text = lytest::ReadFileBytes(path);
        files.push_back(path);
        return Bytes(text.begin(), text.end());
    }
    gridtest::Grid g;
    // Each fixture has its own folder, so a directory listing shows the files of one export alone.
    lytest::TempDir dir;
    std::vector<std::string> files;
    int result = -1;
};

TEST(NiffSetup, MinimalNiff6aByHand) {
    Minimal m(1);
    m.g.score.SetTitle("Song");
    // The name is at string offset 0 and the abbreviation at 6, behind "Piano" and its zero; 0xFE
    // is the transposition -2. Each of the four tags 23 has three data bytes, a number from 1 to 4
    // and a two-byte offset of 0, 10, 20 or 30, and then a padding zero.
    const Bytes part = Chunk(
        "part", Cat({Be(0, 2), Be(0, 2), Be(6, 2), Bytes{1, 0xFF, 0xFF, 0xFE},
                     Bytes{23, 3, 1, 0, 0, 0, 23, 3, 2, 0, 10, 0, 23, 3, 3, 0, 20, 0, 23, 3, 4, 0, 30, 0}}));
    const Bytes strings = Chunk("stbl", Cat({Zeroed("Piano"), Zeroed("Pno."), Zeroed("Arial")}));
    // "Arial" begins at 6 + 5 = 11 in the string table. The size is 12 x 20 = 240, and 3 joins
    // bold (1) and italic (2). The body is 9 bytes long, so Chunk() pads it.
    const Bytes font = Chunk("fntd", Cat({Be(11, 2), Be(240, 2), Be(0, 2), Be(0xFFFF, 2), Bytes{3}}));
    const Bytes setup = List("setp", Cat({LengthTable(false), Info("6a", {}), List("prts", part), strings,
                                          List("fnts", font), InfoList("NIFF", "", "Song")}));
    // The score has no pages, which leaves the data list with nothing but its type.
    const Bytes expected = Chunk("RIFX", Cat({Text("NIFF"), setup, List("data", {})}));
    EXPECT_EQ(m.Export(CEMF_FIN::kNiff6a), expected);
    EXPECT_EQ(m.result, CEMF_FIN::kWritten);
    std::string report;
    EXPECT_TRUE(nifftest::WalksClean(m.files, m.dir, report)) << report;
}

TEST(NiffSetup, MinimalNiff6bByHand) {
    Minimal m(1);
    m.g.score.SetComposer("Me");
    // Only the width of the string offsets differs from 6a, four bytes instead of two; their
    // values stay the same because the string table does.
    const Bytes part = Chunk(
        "part", Cat({Be(0, 2), Be(0, 4), Be(6, 4), Bytes{1, 0xFF, 0xFF, 0xFE},
                     Bytes{23, 3, 1, 0, 0, 0, 23, 3, 2, 0, 10, 0, 23, 3, 3, 0, 20, 0, 23, 3, 4, 0, 30, 0}}));
    const Bytes strings = Chunk("stbl", Cat({Zeroed("Piano"), Zeroed("Pno."), Zeroed("Arial")}));
    // The wider offset makes the body 11 bytes, still odd and so still padded.
    const Bytes font = Chunk("fntd", Cat({Be(11, 4), Be(240, 2), Be(0, 2), Be(0xFFFF, 2), Bytes{3}}));
    const Bytes setup = List("setp", Cat({LengthTable(true), Info("6b", {}), List("prts", part), strings,
                                          List("fnts", font), InfoList("NIFF", "Me", "")}));
    const Bytes expected = Chunk("RIFX", Cat({Text("NIFF"), setup, List("data", {})}));
    EXPECT_EQ(m.Export(CEMF_FIN::kNiff6b), expected);
    std::string report;
    EXPECT_TRUE(nifftest::WalksClean(m.files, m.dir, report)) << report;
}

// FFIN: one file for two score parts, the count of score parts in "nnfo", part names and
// abbreviations the one shared empty string, no lyric offsets.
TEST(NiffSetup, MinimalFfinByHand) {
    Minimal m(2);
    m.g.score.SetTitle("Song");
    m.g.score.SetComposer("Me");
    const Bytes part = Chunk("part", Cat({Be(0, 2), Be(0, 2), Be(0, 2), Bytes{1, 0xFF, 0xFF, 0xFE}}));
    // The shared empty string is a single zero at offset 0, which puts "Arial" at 1.
    const Bytes strings = Chunk("stbl", Cat({Zeroed(""), Zeroed("Arial")}));
    const Bytes font = Chunk("fntd", Cat({Be(1, 2), Be(240, 2), Be(0, 2), Be(0xFFFF, 2), Bytes{3}}));
    // Tag 160 has two data bytes, 0 and 2, the count of score parts. The length table is the short
    // one, as in 6a.
    const Bytes setup =
        List("setp", Cat({LengthTable(false), Info("1.0", Bytes{160, 2, 0, 2}), List("prts", part), strings,
                          List("fnts", font), InfoList("FFIN", "Me", "Song")}));
    const Bytes expected = Chunk("RIFX", Cat({Text("FFIN"), setup, List("data", {})}));
    EXPECT_EQ(m.Export(CEMF_FIN::kFfin, "minimal.fin"), expected);
    std::string report;
    EXPECT_TRUE(nifftest::WalksClean(m.files, m.dir, report)) << report;
}

TEST(NiffSetup, PartFileNames) {
    // The score part is counted from 0 but named from 1, and the suffix goes in front of the
    // extension. In "/a.b/song" the only dot belongs to the folder, so the suffix goes at the end.
    const struct {
        const char* name;
        int part;
        const char* file;
    } table[] = {
        {"song.nif", 0, "song_part1.nif"},
        {"song.nif", 2, "song_part3.nif"},
        // The tenth score part and beyond count on in decimal.
        {"song.nif", 9, "song_part10.nif"},
        {"/a.b/song", 0, "/a.b/song_part1"},
        {"x.niff", 1, "x_part2.niff"},
    };
    for (const auto& row : table) EXPECT_EQ(CEMF_FIN::MakePartFileName(row.name, row.part), row.file);
}

// Three score parts give three files; one gives the chosen name.
TEST(NiffSetup, OneFilePerScorePart) {
    for (int parts : {1, 3}) {
        SCOPED_TRACE(parts);
        Minimal m(parts);
        m.Export(CEMF_FIN::kNiff6b, "song.nif");
        EXPECT_EQ(m.result, CEMF_FIN::kWritten);
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(m.dir.path()))
            files.push_back(e.path().filename());
        // A directory iterator promises no order, so the names are sorted before they are
        // compared.
        std::sort(files.begin(), files.end());
        if (parts == 1)
            EXPECT_EQ(files, std::vector<std::string>{"song.nif"});
        else
            EXPECT_EQ(files,
                      (std::vector<std::string>{"song_part1.nif", "song_part2.nif", "song_part3.nif"}));
    }
}

// A file that cannot be written answers 2 and leaves nothing; an allocation failure answers 1 and
// writes nothing; an older file of that name keeps its bytes.
TEST(NiffSetup, FailedExports) {
    Minimal m(1);
    CEMF_FIN exporter;
    const std::string folder = (m.dir / "missing" / "x.nif").string();
    // The parent folder does not exist and must not be created by the attempt.
    EXPECT_EQ(exporter.Export(&m.g.score, folder, CEMF_FIN::kNiff6a), CEMF_FIN::kFileError);
    EXPECT_EQ(exporter.GetFailedFile(), folder);
    EXPECT_FALSE(std::filesystem::exists(m.dir / "missing"));

    const std::string old = (m.dir / "old.nif").string();
    { std::ofstream(old) << "old"; }
    // The limits let the failure strike at different depths of the build. Even ten creations are
    // too few for this minimal score, so each run must fail, and the old bytes show that the
    // target is not touched before the build succeeds.
    for (std::int64_t limit : {0, 1, 5, 10}) {
        SCOPED_TRACE(limit);
        for (int type : {CEMF_FIN::kNiff6a, CEMF_FIN::kNiff6b, CEMF_FIN::kFfin}) {
            // A new exporter for each run keeps one limit from carrying over into the next.
            CEMF_FIN failing;
            failing.FailCreationsAfter(limit);
            EXPECT_EQ(failing.Export(&m.g.score, old, type), CEMF_FIN::kBuildFailure);
            EXPECT_EQ(lytest::ReadFileBytes(old), "old");
        }
    }
    // Type 8 is refused with the same result although no failure was set up.
    EXPECT_EQ(CEMF_FIN().Export(&m.g.score, old, 8), CEMF_FIN::kBuildFailure);
}

// A style of 12 pt (height -12) has size 240; only a weight of exactly 700 is bold; italic and
// underline take bits 1 and 2.
TEST(NiffSetup, FontDescriptions) {
    Minimal m(1);
    CETextStyleMgr& styles = m.g.score.GetTextStyles();
    styles.SetSize(3);
    // The size is the height times -20: -9 gives 180, and 14 gives -280, stored in 16 bits as
    // 0xFEE8. A weight of 800 adds no bold bit, so the second row has 2 + 4 = 6.
    const struct {
        int height, weight, italic, underline;
        int size, bits;
    } table[] = {{-12, 700, 0, 0, 240, 1}, {-9, 800, 1, 1, 180, 6}, {14, 400, 0, 1, 0xFEE8, 4}};
    for (int i = 0; i < 3; ++i) {
        tagETextStyle style;
        // Styles 0 and 2 share a face name, which the last check needs.
        style.SetFaceName(i == 1 ? "Times New Roman" : "Arial");
        style.font.lfHeight = table[i].height;
        style.font.lfWeight = table[i].weight;
        style.font.lfItalic = std::uint8_t(table[i].italic);
        style.font.lfUnderline = std::uint8_t(table[i].underline);
        styles.SetAt(i, style);
    }
    // The offsets read below, 0, 2 and 8, hold for the short form. In 6b the string offset takes
    // four bytes and moves the other two fields to 4 and 10.
    const nifftest::File file = nifftest::Parse(m.Export(CEMF_FIN::kNiff6a));
    ASSERT_EQ(file.error, "");
    const auto fonts = file.WithId("fntd");
    ASSERT_EQ(fonts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.String(fonts[std::size_t(i)]->U16(0)), i == 1 ? "Times New Roman" : "Arial");
        EXPECT_EQ(fonts[std::size_t(i)]->U16(2), table[i].size);
        EXPECT_EQ(fonts[std::size_t(i)]->U8(8), table[i].bits);
    }
    // "Arial" is stored once.
    EXPECT_EQ(fonts[0]->U16(0), fonts[2]->U16(0));
}

}  // namespace niff_setup
