// The MusicXML elements of placed marks, spanning lines, guitar chords and barlines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "interchange/musicxml/musicxml_directions.h"
#include "symbols/dynamics.h"
#include "symbols/dynamics_lines.h"
#include "symbols/guitar_chord.h"
#include "symbols/marks.h"
#include "symbols/octave_line.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"
#include "tests/interchange/musicxml_piece.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/musicxml_validation.h"
#include "tests/support/test_support.h"

namespace musicxml_directions_test {

using Maker = std::function<std::unique_ptr<CMeasureChunk>()>;

// The document text without its line ends and indents.
std::string Compact(std::string_view text) {
    // A CRLF and the tabs after it are dropped as one unit, so "\r\n\t\t" before a tag vanishes. A
    // lone "\n" or a tab elsewhere stays, which lets text content with line breaks be compared
    // exactly.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            // i first passes the two characters of the line end, then the tabs. The step back by
            // one makes up for the ++i of the for loop; without it the first character after the
            // indent, usually the "<" of a tag, would be lost.
            i += 2;
            while (i < text.size() && text[i] == '\t') ++i;
            --i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Wraps a factory so that each call builds a new mark, sets its placement and hands it over as an
// owned base pointer. MAKE has to return a fresh object from new, as the unique_ptr deletes it.
// Callers name Mark explicitly because it cannot be deduced from a lambda passed as a
// std::function.
template <class Mark>
Maker Placed(std::function<Mark*()> make, std::uint32_t placement) {
    return [make, placement] {
        Mark* mark = make();
        mark->SetPlacement(placement);
        return std::unique_ptr<CMeasureChunk>(mark);
    };
}

// A style of the score's table: Arial, 24 point (height -24), bold, italic, red (0x0000FF).
tagETextStyle RedStyle() {
    tagETextStyle style;
    style.SetName("Red");
    style.SetFaceName("Arial");
    // The values reappear in TextInItsStyle: height -24 becomes font size 24, weight 700 becomes
    // bold, and colour 255 becomes #FF0000, since the low byte of the stored colour is red while
    // the written form puts red first.
    style.font.lfHeight = -24;
    style.font.lfWeight = 700;
    style.font.lfItalic = 1;
    style.color = 255;
    return style;
}

// A guitar chord with the raw record fields (no spelling is normalised).
std::unique_ptr<CGuitarChordChunk> Chord(std::uint8_t root, std::uint8_t bass, const char* quality,
                                         const char* extension, std::uint8_t size = 0,
                                         std::uint8_t baseFret = 0, std::vector<std::uint16_t> strings = {}) {
    auto chord = std::make_unique<CGuitarChordChunk>(1);
    CGuitarChunkData& r = chord->GetRecord();
    // Clear comes before the fields are filled. The string copies stop one byte short of each
    // array, so the last byte keeps what Clear left there, and string slots that the caller does
    // not give also stay as cleared.
    r.Clear();
    r.root = root;
    r.bass = bass;
    std::strncpy(r.quality, quality, sizeof r.quality - 1);
    std::strncpy(r.extension, extension, sizeof r.extension - 1);
    r.size = size;
    r.baseFret = baseFret;
    // The loop has no bound other than the caller's list, so STRINGS must not be longer than the
    // record's array; the tests here pass six entries at most. Entry 0 is the lowest string.
    for (std::size_t i = 0; i < strings.size(); ++i) r.strings[i] = strings[i];
    return chord;
}

// Write and Barline each start with a new writer and a new context, so no wedge or octave line
// number carries over from one call to the next. Tests that depend on such state keep one context
// of their own. The score in g is shared by all calls within a test.
class MusicXmlDirections : public ::testing::Test {
protected:
    // The text written for CHUNK on the second staff of a part.
    std::string Write(const CMeasureChunk& chunk, int staff = 1) {
        // STAFF counts from 0 while the written staff element counts from 1, so the default of 1
        // gives staff 2. The call must report that it took the symbol, even when it writes no
        // text, as for an empty guitar chord.
        CXmlWriter w;
        musicxml::Context ctx(w, g.score);
        EXPECT_TRUE(musicxml::WriteMeasureSymbol(ctx, chunk, staff));
        return Compact(w.GetText());
    }
    // One barline can close a bar and open the next, so its two sides are written by separate
    // calls; LEFT chooses the side. An empty result means that this side needs no element.
    std::string Barline(const CBarlineChunk& barline, bool left) {
        CXmlWriter w;
        musicxml::Context ctx(w, g.score);
        musicxml::WriteBarline(ctx, barline, left);
        return Compact(w.GetText());
    }

    // Three bars, numbered from 0: Bar(2) is the last one, and its end barline has no bar after
    // it. Each test gets its own fixture object, so changed barlines and added styles do not reach
    // other tests.
    gridtest::Grid g{1, 3};
};

TEST_F(MusicXmlDirections, MarksInTheirDirectionFrame) {
    struct Row {
        Maker make;
        const char* expected;
    };
    // The first two rows differ by one in the placement: 0x08800601 gives above and 0x08800600
    // below, which pins the boundary for this mark. The rehearsal mark made with 2 prints 3, as
    // its value counts from 0, and the pedal's second argument selects start (1) or stop (0).
    const Row rows[] = {
        {Placed<CDynaSymbolChunk>([] { return new CDynaSymbolChunk(1, 12); }, 0x08800601),
         "<direction placement=\"above\"><direction-type><dynamics><sfz/></dynamics></direction-type>"
         "<staff>2</staff></direction>"},
        {Placed<CDynaSymbolChunk>([] { return new CDynaSymbolChunk(1, 12); }, 0x08800600),
         "<direction placement=\"below\"><direction-type><dynamics><sfz/></dynamics></direction-type>"
         "<staff>2</staff></direction>"},
        // Kinds without a MusicXML name leave the dynamics empty.
        {Placed<CDynaSymbolChunk>([] { return new CDynaSymbolChunk(1, 1); }, 0x08800601),
         "<direction placement=\"above\"><direction-type><dynamics></dynamics></direction-type>"
         "<staff>2</staff></direction>"},
        {Placed<CDynaSymbolChunk>([] { return new CDynaSymbolChunk(1, 15); }, 0x087FF900),
         "<direction placement=\"below\"><direction-type><dynamics><fp/></dynamics></direction-type>"
         "<staff>2</staff></direction>"},
        {Placed<CRehearsalChunk>([] { return new CRehearsalChunk(1, 2); }, 0x08800C00),
         "<direction placement=\"above\"><direction-type><rehearsal enclosure=\"circle\">3</rehearsal>"
         "</direction-type><staff>2</staff></direction>"},
        {Placed<CPedalChunk>([] { return new CPedalChunk(1, 1); }, 0x087FF900),
         "<direction placement=\"below\"><direction-type><pedal type=\"start\"></pedal></direction-type>"
         "<staff>2</staff></direction>"},
        {Placed<CPedalChunk>([] { return new CPedalChunk(1, 0); }, 0x087FF900),
         "<direction placement=\"below\"><direction-type><pedal type=\"stop\"></pedal></direction-type>"
         "<staff>2</staff></direction>"},
        {Placed<CExpressionChunk>(
             [] {
                 auto* e = new CExpressionChunk(1);
                 // The ampersand goes in raw; the expected text holds it escaped, so this row also
                 // covers the escaping of text content. The words come out bold although no style
                 // is set.
                 e->SetText("dolce & espress.");
                 return e;
             },
             0x08800C00),
         "<direction placement=\"above\"><direction-type><words font-weight=\"bold\">dolce &amp; "
         "espress.</words>"
         "</direction-type><staff>2</staff></direction>"},
        // A dotted quarter at 88.
        {Placed<CTempoMarkChunk>(
             [] {
                 auto* m = new CTempoMarkChunk(1);
                 // The 4 comes out as the beat unit quarter and the 1 as a single dot element; 88
                 // is written as the number per minute.
                 m->SetTempo(4, 1, 88, true);
                 return m;
             },
             0x08801000),
         "<direction placement=\"above\"><direction-type><metronome><beat-unit>quarter</beat-unit>"
         "<beat-unit-dot/><per-minute>88</per-minute></metronome></direction-type><staff>2</staff></"
         "direction>"},
    };
    for (const Row& row : rows) {
        std::unique_ptr<CMeasureChunk> chunk = row.make();
        EXPECT_EQ(Write(*chunk), row.expected);
    }
}

// The exact white space is compared here, which Compact removes in the other tests. Each element
// begins with a line end and one tab per level instead of ending with a line end, so the text
// starts with "\r\n" and has none after the last tag. Staff 0 is written as 1.
TEST_F(MusicXmlDirections, DirectionBytes) {
    CDynaSymbolChunk mark(1, 8);
    mark.SetPlacement(0x08801000);
    CXmlWriter w;
    musicxml::Context ctx(w, g.score);
    ASSERT_TRUE(musicxml::WriteMeasureSymbol(ctx, mark, 0));
    EXPECT_EQ(w.GetText(),
              "\r\n<direction placement=\"above\">\r\n\t<direction-type>\r\n\t\t<dynamics>\r\n\t\t\t<f/>"
              "\r\n\t\t</dynamics>\r\n\t</direction-type>\r\n\t<staff>1</staff>\r\n</direction>");
}

TEST_F(MusicXmlDirections, TempoWords) {
    const char* const words[] = {"Lento",      "Largo",  "Adagio",      "Andante", "Allegro",
                                 "Allegretto", "Presto", "Prestissimo", "a tempo"};
    // The kinds count from 1 and the array from 0, hence words[kind - 1]: kind 5 is Allegro.
    for (int kind = 1; kind <= 9; ++kind) {
        CTempoSymbolChunk mark(1, kind);
        mark.SetPlacement(0x08801000);
        EXPECT_EQ(Write(mark),
                  std::string("<direction placement=\"above\"><direction-type><words font-weight=\"bold\">") +
                      words[kind - 1] + "</words></direction-type><staff>2</staff></direction>")
            << kind;
    }
    // The mark's own text replaces the word.
    CTempoSymbolChunk own(1, 5);
    own.SetPlacement(0x08801000);
    own.SetText("Allegro vivace");
    // Kind 5 alone would write Allegro. The searched text includes both tags, so it matches only
    // when the mark's own text is the whole content of the words element.
    EXPECT_NE(Write(own).find("<words font-weight=\"bold\">Allegro vivace</words>"), std::string::npos);
}

TEST_F(MusicXmlDirections, TextInItsStyle) {
    // Add returns the index of the new style, which the text block stores as its link to the
    // table. The block therefore depends on this score's table and cannot be written correctly
    // against one without that entry.
    const int style = g.score.GetTextStyles().Add(RedStyle());
    CTextChunk text(1);
    TextBlock block;
    // The two lines are joined by a single "\n" in the output. Compact keeps it because it removes
    // only the pair "\r\n".
    block.lines = {"Con moto", "ma non troppo"};
    block.styleIndex = style;
    text.SetText(nullptr, block);
    text.SetPlacement(0x087FF000);
    EXPECT_EQ(
        Write(text),
        "<direction placement=\"below\"><direction-type><words font-family=\"Arial\" font-style=\"italic\" "
        "font-size=\"24\" font-weight=\"bold\" color=\"#FF0000\">Con moto\nma non troppo</words>"
        "</direction-type><staff>2</staff></direction>");

    // A style the score does not have stops the document.
    for (std::int32_t bad : {-1, style + 1}) {
        // The two bad indices are the values just outside the table: -1 below its start and style
        // + 1 past the entry added above. The check happens on writing, not in SetText, and each
        // round has its own writer, so text left by an interrupted write cannot affect the next
        // one.
        block.styleIndex = bad;
        text.SetText(nullptr, block);
        CXmlWriter w;
        musicxml::Context ctx(w, g.score);
        EXPECT_THROW(musicxml::WriteMeasureSymbol(ctx, text, 0), std::invalid_argument) << bad;
    }
}

TEST_F(MusicXmlDirections, HarmonyRootKindAndBass) {
    // C minor seventh without a diagram: no frame.
    EXPECT_EQ(Write(*Chord(1, 0, "m", "7")),
              "<harmony><root><root-step>C</root-step></root><kind>minor-seventh</kind></harmony>");
    // F sharp over A; B flat.
    EXPECT_EQ(Write(*Chord(4 | 0x40, 6, "", "")),
              "<harmony><root><root-step>F</root-step><root-alter>1</root-alter></root><kind>major</kind>"
              "<bass><bass-step>A</bass-step></bass></harmony>");
    // Root 0x87 is step 7 with the flat bit, B with alter -1; bass 0x85 is step 5 with the same
    // bit, G with alter -1. Root and bass use the same coding.
    EXPECT_EQ(Write(*Chord(7 | 0x80, 5 | 0x80, "", "")),
              "<harmony><root><root-step>B</root-step><root-alter>-1</root-alter></root><kind>major</kind>"
              "<bass><bass-step>G</bass-step><bass-alter>-1</bass-alter></bass></harmony>");
    // An empty chord names nothing.
    EXPECT_EQ(Write(*Chord(0, 0, "", "")), "");
}

TEST_F(MusicXmlDirections, HarmonyKinds) {
    struct Row {
        const char* quality;
        const char* extension;
        const char* kind;
    };
    // Quality and extension together choose the kind. A numbered extension that has no kind with
    // its quality falls back to plain major, as for dim with 9 and aug with 6, while sus4 after
    // aug is passed over and the quality alone decides. The several spellings of major and minor
    // lead to the same kinds.
    const Row rows[] = {
        // No quality: a major triad, a sixth, or a dominant chord.
        {"", "", "major"},
        {"", "6", "major-sixth"},
        {"", "7", "dominant"},
        {"", "9", "dominant-ninth"},
        {"", "11", "dominant-11th"},
        {"", "13", "dominant-13th"},
        // The major spellings.
        {"maj", "7", "major-seventh"},
        {"M", "9", "major-ninth"},
        {"ma", "13", "major-13th"},
        {"maj", "11", "major-11th"},
        // The minor spellings.
        {"m", "7", "minor-seventh"},
        {"min", "6", "minor-sixth"},
        {"mi", "9", "minor-ninth"},
        {"m", "", "minor"},
        {"dim", "7", "diminished-seventh"},
        {"dim", "9", "major"},
        {"dim", "", "diminished"},
        {"aug", "7", "augmented-seventh"},
        {"aug", "6", "major"},
        {"aug", "sus4", "augmented"},
    };
    // The closing tag is part of the searched text; without it, an expected "major" would also be
    // found in "major-seventh".
    for (const Row& row : rows)
        EXPECT_NE(Write(*Chord(1, 0, row.quality, row.extension))
                      .find(std::string("<kind>") + row.kind + "</kind>"),
                  std::string::npos)
            << row.quality << " " << row.extension;
}

TEST_F(MusicXmlDirections, HarmonyFrames) {
    // Each row has the same root and no quality, so only the frame after this beginning varies. An
    // empty frame text means the harmony element closes right after the kind.
    const std::string head = "<harmony><root><root-step>C</root-step></root><kind>major</kind>";
    auto note = [](int string, int fret) {
        return "<frame-note><string>" + std::to_string(string) + "</string><fret>" + std::to_string(fret) +
               "</fret></frame-note>";
    };
    struct Row {
        std::uint8_t size, baseFret;
        std::vector<std::uint16_t> strings;
        std::string frame;
    };
    // The high digit of size is the number of strings and the low digit is one more than the fret
    // rows: 0x65 is 6 strings and 4 rows, 0x46 is 4 strings and 5 rows. A string entry 0x1n is
    // played at row n, and the written fret is base + n - 1: with base 5, 0x12 gives 6. Row 0 is
    // an open string and stays 0 whatever the base. A base of 1 writes no first-fret element.
    const Row rows[] = {
        // Six strings, four frets from fret 5: frets 1 and 2 of the grid are 5 and 6, open stays 0;
        // the lowest string is string 6.
        {0x65,
         5,
         {0x10, 0x11, 0x12, 0x10, 0x11, 0x12},
         "<frame><frame-strings>6</frame-strings><frame-frets>4</frame-frets><first-fret>5</first-fret>" +
             note(6, 0) + note(5, 5) + note(4, 6) + note(3, 0) + note(2, 5) + note(1, 6) + "</frame>"},
        // C major in open position (the primary mark in bit 7 of the position): the low E string is
        // not played, and a muted string has no note either.
        {0x65,
         0x81,
         {0x00, 0x13, 0x12, 0x10, 0x11, 0x10},
         "<frame><frame-strings>6</frame-strings><frame-frets>4</frame-frets>" + note(5, 3) + note(4, 2) +
             note(3, 0) + note(2, 1) + note(1, 0) + "</frame>"},
        {0x65,
         1,
         {0x20, 0x13, 0x12, 0x10, 0x11, 0x10},
         "<frame><frame-strings>6</frame-strings><frame-frets>4</frame-frets>" + note(5, 3) + note(4, 2) +
             note(3, 0) + note(2, 1) + note(1, 0) + "</frame>"},
        // Four strings and five fret rows.
        {0x46,
         2,
         {0x11, 0x10, 0x12, 0x13},
         "<frame><frame-strings>4</frame-strings><frame-frets>5</frame-frets><first-fret>2</first-fret>" +
             note(4, 2) + note(3, 0) + note(2, 3) + note(1, 4) + "</frame>"},
        // No diagram, or no string played: no frame.
        {0x00, 0, {}, ""},
        {0x65, 1, {0x20, 0x20, 0x00, 0x00, 0x00, 0x00}, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Write(*Chord(1, 0, "", "", row.size, row.baseFret, row.strings)),
                  head + row.frame + "</harmony>")
            << int(row.size) << " " << int(row.baseFret);
}

TEST_F(MusicXmlDirections, WedgesAndOctaveShiftsTakeNumbers) {
    // The hairpins and octave lines are created through the transaction, which stays open until
    // the steps below have been written.
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    CMeasure* m0 = g.Staff(0)->GetMeasureAt(0);
    CMeasure* m1 = g.Staff(0)->GetMeasureAt(1);
    CHairpinChunkData* cresc = CreateHairpin(t, m0, 0x1000, m1, 0x1000, CDynamicsChunkData::kCrescendo);
    CHairpinChunkData* dim = CreateHairpin(t, m0, 0x2000, m1, 0x2000, CDynamicsChunkData::kDecrescendo);
    CAll8ChunkData* alta = CreateOctaveLine(t, m0, 0x1000, m1, 0x1000, CAll8ChunkData::kAlta);
    CAll8ChunkData* bassa = CreateOctaveLine(t, m0, 0x2000, m1, 0x2000, CAll8ChunkData::kBassa);
    ASSERT_TRUE(cresc && dim && alta && bassa);
    // The placement of a line is set on the line and not on its anchors, so the start and the stop
    // of one line are written with the same above or below.
    cresc->SetBasePitch(0x087FF900);
    dim->SetBasePitch(0x08801000);
    alta->SetBasePitch(0x08801000);
    bassa->SetBasePitch(0x087FFA00);

    CXmlWriter w;
    // One context serves all the steps, because it remembers which numbers are in use. With a new
    // context per marker, a stop would find no open line and write nothing.
    musicxml::Context ctx(w, g.score);
    struct Step {
        CMeasureChunk* marker;
        const char* expected;
    };
    // The order of the steps matters. The crescendo takes 1 and the diminuendo 2; the first stop
    // frees 1, which the restarted crescendo takes again while 2 is still in use. That crescendo
    // is still open when the alta line also gets 1, which shows the separate counts. Alta is
    // written as "down" and bassa as "up" because MusicXML names the shift of the written notes
    // against their sounding pitch.
    const Step steps[] = {
        {cresc->GetStartAnchor(),
         "<direction placement=\"below\"><direction-type><wedge type=\"crescendo\" number=\"1\"/>"
         "</direction-type><staff>1</staff></direction>"},
        {dim->GetStartAnchor(),
         "<direction placement=\"above\"><direction-type><wedge type=\"diminuendo\" number=\"2\"/>"
         "</direction-type><staff>1</staff></direction>"},
        {cresc->GetEndAnchor(),
         "<direction placement=\"below\"><direction-type><wedge type=\"stop\" number=\"1\"/>"
         "</direction-type><staff>1</staff></direction>"},
        // A second stop finds no number and writes nothing.
        {cresc->GetEndAnchor(), ""},
        // The free number is taken again.
        {cresc->GetStartAnchor(),
         "<direction placement=\"below\"><direction-type><wedge type=\"crescendo\" number=\"1\"/>"
         "</direction-type><staff>1</staff></direction>"},
        {dim->GetEndAnchor(),
         "<direction placement=\"above\"><direction-type><wedge type=\"stop\" number=\"2\"/>"
         "</direction-type><staff>1</staff></direction>"},
        // Octave lines count apart from the wedges.
        {alta->GetStartAnchor(),
         "<direction placement=\"above\"><direction-type><octave-shift type=\"down\" number=\"1\"/>"
         "</direction-type><staff>1</staff></direction>"},
        {bassa->GetStartAnchor(),
         "<direction placement=\"below\"><direction-type><octave-shift type=\"up\" number=\"2\"/>"
         "</direction-type><staff>1</staff></direction>"},
        {bassa->GetEndAnchor(),
         "<direction placement=\"below\"><direction-type><octave-shift type=\"stop\" number=\"2\"/>"
         "</direction-type><staff>1</staff></direction>"},
        {bassa->GetEndAnchor(), ""},
    };
    // The writer only appends, so the text grows with each step. DONE holds the compacted length
    // after the previous step, and substr(done) is what the current marker added; it is empty for
    // a stop without a number. The call returns true in that case too.
    std::size_t done = 0;
    for (const Step& step : steps) {
        ASSERT_NE(step.marker, nullptr);
        EXPECT_TRUE(musicxml::WriteMeasureSymbol(ctx, *step.marker, 0));
        const std::string text = Compact(w.GetText());
        EXPECT_EQ(text.substr(done), step.expected) << &step - steps;
        done = text.size();
    }
    t.End();
}

TEST_F(MusicXmlDirections, OtherSymbolsAreNotDirections) {
    CBreathChunk breath(1);
    CXmlWriter w;
    musicxml::Context ctx(w, g.score);
    // False tells the caller that the symbol is of a kind this function does not handle. That
    // differs from an empty chord or a stop without a number, which return true and write nothing.
    EXPECT_FALSE(musicxml::WriteMeasureSymbol(ctx, breath, 0));
    EXPECT_EQ(w.GetText(), "");
}

TEST_F(MusicXmlDirections, BarStylesBySide) {
    struct Row {
        int kind;
        const char* left;
        const char* right;
    };
    // A null pointer stands for a side that writes nothing. Kinds 4, 6, 7 and 8 begin a repeat and
    // share the same left element; they differ only on the right, where 4 has nothing, 6 a
    // backward repeat, 7 a double bar and 8 a final bar. Kind 1, the plain barline, writes nothing
    // on either side.
    const Row rows[] = {
        {1, nullptr, nullptr},
        {2, nullptr, "<barline location=\"right\"><bar-style>light-light</bar-style></barline>"},
        {3, nullptr, "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>"},
        {4,
         "<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat "
         "direction=\"forward\"/></barline>",
         nullptr},
        {5, nullptr,
         "<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat "
         "direction=\"backward\"/></barline>"},
        {6,
         "<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat "
         "direction=\"forward\"/></barline>",
         "<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat "
         "direction=\"backward\"/></barline>"},
        {7,
         "<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat "
         "direction=\"forward\"/></barline>",
         "<barline location=\"right\"><bar-style>light-light</bar-style></barline>"},
        {8,
         "<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat "
         "direction=\"forward\"/></barline>",
         "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>"},
    };
    for (const Row& row : rows) {
        // The barline belongs to no bar and has no jumps or endings, so the text depends on its
        // kind and side alone.
        CBarlineChunk barline(1, nullptr, row.kind);
        EXPECT_EQ(Barline(barline, true), row.left ? row.left : "") << row.kind;
        EXPECT_EQ(Barline(barline, false), row.right ? row.right : "") << row.kind;
    }
}

TEST_F(MusicXmlDirections, EndingsRepeatsAndJumps) {
    // Bar 2 is a first-and-second ending between repeat signs; the D.S. al Coda stands at its end.
    CBarlineChunk* start = g.Bar(1)->GetStartBarline();
    CBarlineChunk* end = g.Bar(1)->GetEndBarline();
    start->SetKind(CBarlineChunk::kRepeatEndStart);
    // The ending numbers are a bit set with bit 0 for ending 1, so 0x3 is written as "1, 2".
    start->SetEndingNumbersValue(0x3);
    end->SetKind(CBarlineChunk::kRepeatEnd);
    // The end barline is only marked as closing an ending and is given no numbers here. The stop
    // still shows "1, 2", and as each Barline call has a new context, those numbers are found
    // through the score, not remembered from writing the start.
    end->SetEndingEndValue(true);
    auto* ds = new CJumpChunk(++g.doc.counter, CJumpChunk::kDalSegnoAlCoda);
    ds->AttachToBarline(end);
    EXPECT_EQ(Barline(*start, true),
              "<barline location=\"left\"><bar-style>heavy-light</bar-style>"
              "<ending number=\"1, 2\" type=\"start\"></ending><repeat direction=\"forward\"/></barline>");
    // Jump words come before the barline element on the right side, while inside the element the
    // order is bar style, ending, repeat, as the MusicXML format requires.
    EXPECT_EQ(Barline(*end, false),
              "<direction placement=\"above\"><direction-type><words>D.S. al Coda</words></direction-type>"
              "</direction><barline location=\"right\"><bar-style>light-heavy</bar-style>"
              "<ending number=\"1, 2\" type=\"stop\"></ending><repeat direction=\"backward\"/></barline>");

    // Jump words in their fixed order on the right; coda, then segno after the left barline, or
    // on the right of the final barline, which starts no bar.
    CBarlineChunk* last = g.Bar(2)->GetEndBarline();
    // The rest of the test rests on this: with no bar after it, the barline's right side has to
    // carry the coda and segno signs.
    ASSERT_EQ(last->GetBarAfter(), nullptr);
    // A repeat start has no bar style on its right side, so the right text below consists of
    // directions only.
    last->SetKind(CBarlineChunk::kRepeatStart);
    // The jumps are attached in an order unlike the written one: Fine is attached first but comes
    // second, after D.C. al Fine, and the coda comes before the segno. The output order therefore
    // depends on the kinds and not on the order of attaching.
    for (int kind : {CJumpChunk::kFine, CJumpChunk::kDaCapo, CJumpChunk::kSegnoSign, CJumpChunk::kCoda,
                     CJumpChunk::kDaCapoAlFine})
        (new CJumpChunk(++g.doc.counter, kind))->AttachToBarline(last);
    EXPECT_EQ(
        Barline(*last, false),
        "<direction placement=\"above\"><direction-type><words>D.C. al Fine</words></direction-type>"
        "</direction><direction placement=\"above\"><direction-type><words>Fine</words></direction-type>"
        "</direction><direction placement=\"above\"><direction-type><words>D.C.</words></direction-type>"
        "</direction><direction placement=\"above\"><direction-type><coda/></direction-type></direction>"
        "<direction placement=\"above\"><direction-type><segno/></direction-type></direction>");
    // Asked for its left side, the same barline writes the two signs after the element, and the
    // words for Fine and D.C. are left to the right side.
    EXPECT_EQ(Barline(*last, true),
              "<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat direction=\"forward\"/>"
              "</barline><direction placement=\"above\"><direction-type><coda/></direction-type></direction>"
              "<direction placement=\"above\"><direction-type><segno/></direction-type></direction>");
}

// A sign on the barline between two bars goes with the bar it starts, never twice.
TEST_F(MusicXmlDirections, ASignBetweenTwoBarsGoesWithTheBarItStarts) {
    CBarlineChunk* between = g.Bar(1)->GetEndBarline();
    // Neighbouring bars share one barline object, so the sign attached here is reachable from both
    // bars. The right side leaves it out because a bar follows, and the left side writes it;
    // writing both sides gives it once.
    ASSERT_EQ(between, g.Bar(2)->GetStartBarline());
    (new CJumpChunk(++g.doc.counter, CJumpChunk::kSegnoSign))->AttachToBarline(between);
    EXPECT_EQ(Barline(*between, false), "");
    EXPECT_EQ(Barline(*between, true),
              "<direction placement=\"above\"><direction-type><segno/></direction-type></direction>");
}

TEST_F(MusicXmlDirections, ElementsValidateAgainstTheDtd) {
    // The helper returns the reason why validation cannot run, or an empty string when it can.
    // Without the validator the test is skipped, not failed.
    if (const std::string why = lytest::MusicXmlValidatorMissing(); !why.empty()) GTEST_SKIP() << why;
    g.score.GetTextStyles().Add(RedStyle());
    CBarlineChunk* start = g.Bar(1)->GetStartBarline();
    CBarlineChunk* end = g.Bar(1)->GetEndBarline();
    start->SetKind(CBarlineChunk::kRepeatEndStart);
    // 0x5 sets bits 0 and 2, which gives endings 1 and 3 with a gap; the search below expects "1,
    // 3" on the stop.
    start->SetEndingNumbersValue(0x5);
    end->SetKind(CBarlineChunk::kRepeatEnd);
    end->SetEndingEndValue(true);
    for (int kind : {CJumpChunk::kDalSegnoAlCoda, CJumpChunk::kToCoda})
        (new CJumpChunk(++g.doc.counter, kind))->AttachToBarline(end);
    for (int kind : {CJumpChunk::kSegnoSign, CJumpChunk::kCoda})
        (new CJumpChunk(++g.doc.counter, kind))->AttachToBarline(start);

    CXmlWriter w;
    // Leaves the enclosing elements open, so that everything written next lands inside the
    // measure. The loop on GetDepth near the end closes them, which has to happen before the text
    // is validated as a whole document.
    xmlpiece::OpenOneMeasureDocument(w, "Guitar");

    musicxml::Context ctx(w, g.score);
    // The left barline is written before the marks and the right one after them, so the output
    // follows the order of a real measure. The signs on START come out here and the jump words on
    // END come out at the last WriteBarline.
    musicxml::WriteBarline(ctx, *start, true);
    std::vector<std::unique_ptr<CMeasureChunk>> marks;
    for (int kind : {0, 5, 12, 15}) marks.push_back(std::make_unique<CDynaSymbolChunk>(1, kind));
    marks.push_back(std::make_unique<CRehearsalChunk>(1, 0));
    marks.push_back(std::make_unique<CPedalChunk>(1, 1));
    marks.push_back(std::make_unique<CPedalChunk>(1, 0));
    marks.push_back(std::make_unique<CTempoSymbolChunk>(1, 9));
    auto metronome = std::make_unique<CTempoMarkChunk>(1);
    metronome->SetTempo(3, 2, 60, true);
    marks.push_back(std::move(metronome));
    auto text = std::make_unique<CTextChunk>(1);
    TextBlock block;
    block.lines = {"one", "two"};
    // The style added at the top is the last in the table, so its index is the size less one. An
    // index outside the table would make WriteMeasureSymbol throw.
    block.styleIndex = g.score.GetTextStyles().GetSize() - 1;
    text->SetText(nullptr, block);
    marks.push_back(std::move(text));
    // This frame mixes all the string states: the muted entry 0x20 and the unplayed 0x00 give no
    // note, 0x10 is open, and 0x11 and 0x12 become frets 5 and 6 from base fret 5.
    marks.push_back(Chord(4 | 0x40, 6, "m", "7", 0x65, 5, {0x20, 0x10, 0x11, 0x12, 0x00, 0x11}));
    marks.push_back(Chord(2, 0, "", "9"));
    for (const auto& mark : marks) EXPECT_TRUE(musicxml::WriteMeasureSymbol(ctx, *mark, 0));
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    CMeasure* m0 = g.Staff(0)->GetMeasureAt(0);
    CHairpinChunkData* cresc = CreateHairpin(t, m0, 0x1000, m0, 0x2000, CDynamicsChunkData::kCrescendo);
    CAll8ChunkData* alta = CreateOctaveLine(t, m0, 0x1000, m0, 0x2000, CAll8ChunkData::kAlta);
    ASSERT_TRUE(cresc && alta);
    // Both lines start before either one stops, so a wedge and an octave line are open at the same
    // time, each with number 1 from its own count.
    for (CMeasureChunk* marker :
         {cresc->GetStartAnchor(), alta->GetStartAnchor(), cresc->GetEndAnchor(), alta->GetEndAnchor()})
        EXPECT_TRUE(musicxml::WriteMeasureSymbol(ctx, *marker, 0));
    t.End();
    musicxml::WriteBarline(ctx, *end, false);
    while (w.GetDepth() > 0) w.EndElement();

    const std::string document(w.GetText());
    // The elements are searched for before validation, since a document that lacks some marks
    // could still be valid and would hide that they were not written.
    for (const char* element : {"<sfz/>", "<segno/>", "<coda/>", "<frame-note>", "<octave-shift", "<wedge",
                                "<metronome>", "<ending number=\"1, 3\" type=\"stop\">"})
        EXPECT_NE(document.find(element), std::string::npos) << element;
    // An empty string means the validator found no problems; on failure the whole document is
    // printed with them.
    EXPECT_EQ(lytest::MusicXmlProblems(document), "") << document;
}

}  // namespace musicxml_directions_test
