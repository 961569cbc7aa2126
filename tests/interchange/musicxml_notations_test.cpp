// MusicXML beams, notations, lyrics and accidental marks of notes built in memory, compared with
// the elements written by hand; one document of them is checked against the MusicXML 1.1 DTD.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interchange/musicxml/musicxml_notations.h"
#include "score/lyric_syllable.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/beam.h"
#include "symbols/long_ops.h"
#include "symbols/trill.h"
#include "symbols/tuplet.h"
#include "tests/interchange/musicxml_piece.h"
#include "tests/support/musicxml_validation.h"
#include "tests/support/test_support.h"
#include "tests/symbols/symbol_fixture.h"

namespace musicxml_notations_test {

using symtest::Own;
using A = StemArticulations;

// Further note types are given to the tests as bare numbers one step up each time: 6 is a
// sixteenth and 7 a 32nd.
constexpr int kQuarter = CDurationChunk::kQuarter;
constexpr int kEighth = CDurationChunk::kEighth;

// One staff of two bars; what the writers write goes to one text writer.
struct Notes : symtest::Score {
    // The context is built on this fixture's own writer and score, so whatever a test writes
    // through ctx can be read back with Take.
    Notes() : symtest::Score(1, 2), ctx(writer, score) {}

    // A call makes a new slice at the position in the bar, on staff 0, and puts one chord in it. A
    // second chord in the same slice therefore needs AddChord on the first chord's slice. Bars and
    // staves count from 0.
    CStemChunk* Chord(int bar, std::int32_t position, int type = kQuarter,
                      std::initializer_list<std::int32_t> steps = {Own(4)}) {
        return AddChord(AddSlice(Measure(0, bar), position), type, steps);
    }
    static CNoteChunk* Head(const CStemChunk* chord, int i = 0) { return chord->GetNotes()[std::size_t(i)]; }
    // The stems join the beam in the order of the vector, so the tests pass them from left to
    // right.
    void Beam(const std::vector<CStemChunk*>& stems) {
        CBeamChunkData* beam = CreateBeamData(direct, Staff(0));
        for (CStemChunk* stem : stems) AssociateWithLongChunk(direct, beam, stem);
    }
    // Runs a create function inside one edit of the document and collects the members once the
    // edit is closed. The bounds lie around the slices rather than on them: 0x800 to 0x3800 takes
    // in slices at 0x1000, 0x2000 and 0x3000. A null from the create function is passed on, so
    // callers assert the result first.
    template <class Data, class Create>
    Data* Span(Create create, int startBar, std::int32_t start, int endBar, std::int32_t end) {
        direct.Begin(0);
        Data* data = create(direct, Measure(0, startBar), start, Measure(0, endBar), end);
        direct.End();
        if (data) data->CollectMembers();
        return data;
    }
    CSlurChunkData* Slur(int startBar, std::int32_t start, int endBar, std::int32_t end) {
        return Span<CSlurChunkData>(CreateSlur, startBar, start, endBar, end);
    }
    // Changes the named bytes in a copy of the chord's block and stores the copy back, so bytes
    // not named keep their values. Values are cut to eight bits: 255 is the byte of -1 and 254
    // that of -2, which is how the tables below give negative marks.
    static void SetMarks(CStemChunk* chord, const std::vector<std::pair<int, int>>& bytes) {
        StemArticulations block = chord->GetArticulations();
        for (const auto& [index, value] : bytes) block.bytes[std::size_t(index)] = std::uint8_t(value);
        chord->SetArticulations(block);
    }
    // What the writer wrote since the last call, without line ends and indents.
    std::string Take() {
        std::string out;
        const std::string_view text = writer.GetText();
        for (std::size_t i = taken; i < text.size(); ++i) {
            // Blanks are kept, because they separate the attributes and may belong to a text; the
            // expected strings must have them too.
            if (text[i] == '\r' || text[i] == '\n' || text[i] == '\t') continue;
            out += text[i];
        }
        // The mark counts the characters of the writer's text, including those left out above, so
        // it must not be taken from the length of out.
        taken = text.size();
        return out;
    }
    // Writes the notations of one head and returns just that text. The calls share ctx, where a
    // start takes a number and a stop frees it, so a test has to write its chords in the order of
    // the music. Text written earlier and not yet taken would come out in front.
    std::string Notations(const CStemChunk* chord, int head = 0) {
        musicxml::WriteNotations(ctx, *chord, Head(chord, head));
        return Take();
    }

    // Must stay declared before ctx: members are built in the order of declaration, and ctx is
    // built from the writer.
    CXmlWriter writer;
    musicxml::Context ctx;
    // Offset into the writer's whole text up to which Take has already read.
    std::size_t taken = 0;
};

// ---------------------------------------------------------------- beams

TEST(MusicXmlBeams, EachLevelBeginsContinuesEndsOrHooks) {
    struct Case {
        const char* name;
        std::vector<int> types;  // the first is not beamed; the others are, in this order
        // One flag for each chord, stored as kParamBeamletRight. It decides the direction of a
        // beam line that neither neighbour shares: 1 gives a forward hook, 0 a backward hook.
        std::vector<int> hookRight;
        std::string middle;  // the beams of the second chord
    };
    const Case cases[] = {
        {"an eighth after a quarter, beamed to the next eighth only",
         {kQuarter, kEighth, kEighth},
         {1, 1, 1},
         "<beam number=\"1\">begin</beam>"},
        {"a sixteenth between two eighths, hook flag unset",
         {kEighth, 6, kEighth},
         {1, 0, 1},
         "<beam number=\"1\">continue</beam><beam number=\"2\">backward hook</beam>"},
        {"a 32nd between two eighths, hook flag set",
         {kEighth, 7, kEighth},
         {1, 1, 1},
         "<beam number=\"1\">continue</beam><beam number=\"2\">forward hook</beam>"
         "<beam number=\"3\">forward hook</beam>"},
        {"two sixteenths and an eighth: the middle chord shares two lines back and one on",
         {6, 6, kEighth},
         {1, 1, 1},
         "<beam number=\"1\">continue</beam><beam number=\"2\">end</beam>"},
    };
    for (const Case& c : cases) {
        Notes n;
        std::vector<CStemChunk*> stems;
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            // The chords stand at 0x1000, 0x2000 and 0x3000 of the first bar.
            stems.push_back(n.Chord(0, std::int32_t(i + 1) * 0x1000, c.types[i]));
            stems.back()->SetParam(CStemChunk::kParamBeamletRight, c.hookRight[i]);
        }
        const bool quarterFirst = c.types[0] == kQuarter;
        // With a quarter in front the beam holds the second and third chords, so the chord under
        // test opens it. In the other cases all three chords are beamed and the chord under test
        // is inside.
        n.Beam(quarterFirst ? std::vector<CStemChunk*>{stems[1], stems[2]} : stems);
        musicxml::WriteBeams(n.ctx, *stems[1]);
        EXPECT_EQ(n.Take(), c.middle) << c.name;
        // The quarter before the beam has none.
        if (quarterFirst) {
            musicxml::WriteBeams(n.ctx, *stems[0]);
            EXPECT_EQ(n.Take(), "") << c.name;
        }
    }
}

// ---------------------------------------------------------------- ties, slurs, tuplets

TEST(MusicXmlNotations, TiesTakeNumbersFromTheTieTableAndTheirOrientation) {
    Notes n;
    CStemChunk* a = n.Chord(0, 0x1000);
    CStemChunk* b = n.Chord(0, 0x3000);
    CStemChunk* c = n.Chord(0, 0x5000);
    n.direct.Begin(0);
    // The last argument picks the side of the tie: true comes out as under, false as over. Both
    // ends of a tie write the same side, so b has one of each.
    ASSERT_TRUE(Notes::Head(a)->CreateTie(n.direct, Notes::Head(b), false, true));
    ASSERT_TRUE(Notes::Head(b)->CreateTie(n.direct, Notes::Head(c), false, false));
    n.direct.End();
    EXPECT_EQ(n.Notations(a),
              "<notations><tied type=\"start\" number=\"1\" orientation=\"under\"/></notations>");
    // The stop frees the number before the next start takes it.
    EXPECT_EQ(n.Notations(b),
              "<notations><tied type=\"stop\" number=\"1\" orientation=\"under\"/>"
              "<tied type=\"start\" number=\"1\" orientation=\"over\"/></notations>");
    // The second tie has number 1 as well, because the first had already ended when it started.
    EXPECT_EQ(n.Notations(c),
              "<notations><tied type=\"stop\" number=\"1\" orientation=\"over\"/></notations>");
    // Nothing to note: no element at all.
    EXPECT_EQ(n.Notations(n.Chord(1, 0x1000)), "");
}

// The create call names no target; the expected stops show that a glissando runs to the head of
// the next chord. At b the stop is written before the start, so the first glissando gives back
// number 1 and the second takes it again.
TEST(MusicXmlNotations, GlissandiStopAndStartWithNumbersFromTheirTable) {
    Notes n;
    CStemChunk* a = n.Chord(0, 0x1000);
    CStemChunk* b = n.Chord(0, 0x3000, kQuarter, {Own(6)});
    CStemChunk* c = n.Chord(0, 0x5000, kQuarter, {Own(1)});
    n.direct.Begin(0);
    ASSERT_TRUE(Notes::Head(a)->CreateGlissando(n.direct));
    ASSERT_TRUE(Notes::Head(b)->CreateGlissando(n.direct));
    n.direct.End();
    EXPECT_EQ(n.Notations(a), "<notations><glissando type=\"start\" number=\"1\"/></notations>");
    EXPECT_EQ(n.Notations(b),
              "<notations><glissando type=\"stop\" number=\"1\"/><glissando type=\"start\" "
              "number=\"1\"/></notations>");
    EXPECT_EQ(n.Notations(c), "<notations><glissando type=\"stop\" number=\"1\"/></notations>");
}

// MusicXML allows the numbers 1 to 6 for slurs open at the same time. The seventh slur gets none,
// and its stop has to be left out as well, or it would end a slur that never started.
TEST(MusicXmlNotations, ASeventhOpenSlurHasNoNumberAndWritesNeitherEnd) {
    Notes n;
    CStemChunk* first = n.Chord(0, 0x1000);
    CStemChunk* last = n.Chord(1, 0x1000);
    // All seven slurs have the same bounds, so they are open together from the first chord to the
    // last.
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(n.Slur(0, 0x800, 1, 0x6000));
    // Slurs are indexed from 0, so this is the seventh. It proves that the chord does hold it and
    // that the writer is what leaves it out.
    ASSERT_TRUE(first->GetSlur(6));
    std::string starts = "<notations>", stops = "<notations>";
    for (int k = 1; k <= 6; ++k) {
        starts += "<slur type=\"start\" number=\"" + std::to_string(k) + "\"></slur>";
        stops += "<slur type=\"stop\" number=\"" + std::to_string(k) + "\"></slur>";
    }
    // The first chord has to be written before the last, since its starts hand out the numbers
    // that the stops look up. Both ends list them in rising order.
    EXPECT_EQ(n.Notations(first), starts + "</notations>");
    EXPECT_EQ(n.Notations(last), stops + "</notations>");
}

TEST(MusicXmlNotations, ASlurWithinOneSliceWritesNoSlur) {
    Notes n;
    CStemChunk* upper = n.Chord(0, 0x1000);
    // The second chord goes into the slice of the first, so both stand at 0x1000 and there is no
    // later slice for the slur to end in.
    CStemChunk* lower = n.AddChord(upper->GetSlice(), kQuarter, {Own(0)}, 0, 1);
    CSlurChunkData* slur = n.Slur(0, 0x800, 0, 0x1800);
    ASSERT_TRUE(slur);
    // Makes sure the slur really joins both chords; with fewer members the empty result below
    // would prove nothing.
    ASSERT_EQ(slur->GetMemberCount(), 2);
    // The notations element is still opened because the chord has a slur, though nothing goes into
    // it. A chord with nothing to note writes no element, as the ties test shows.
    EXPECT_EQ(n.Notations(upper), "<notations></notations>");
    EXPECT_EQ(n.Notations(lower), "<notations></notations>");
}

TEST(MusicXmlNotations, ATupletStartsAtItsFirstMemberAndStopsAtItsLast) {
    Notes n;
    CStemChunk* first = n.Chord(0, 0x1000, kEighth);
    CStemChunk* middle = n.Chord(0, 0x2000, kEighth);
    // The last member is a rest, so the stop must also work for a chunk that is not a chord.
    CRestChunk* last = n.AddRest(n.AddSlice(n.Measure(0, 0), 0x3000), kEighth);
    ASSERT_TRUE(n.Span<CTupletChunkData>(CreateTuplet, 0, 0x800, 0, 0x3800));
    EXPECT_EQ(n.Notations(first), "<notations><tuplet type=\"start\" number=\"1\"></tuplet></notations>");
    // A member between the ends belongs to the tuplet and so opens the element, but it has neither
    // a start nor a stop to put there.
    EXPECT_EQ(n.Notations(middle), "<notations></notations>");
    // A rest has no heads, so the head is passed as null.
    musicxml::WriteNotations(n.ctx, *last, nullptr);
    EXPECT_EQ(n.Take(), "<notations><tuplet type=\"stop\" number=\"1\"></tuplet></notations>");
}

// Ties belong to a head, while slurs and articulations belong to the chord. If the chord's own
// notations went with every head, a chord of two heads would start its slur twice.
TEST(MusicXmlNotations, TheChordsOwnNotationsGoWithItsFirstHeadOnly) {
    Notes n;
    CStemChunk* chord = n.Chord(0, 0x1000, kQuarter, {Own(2), Own(4)});
    CStemChunk* next = n.Chord(1, 0x1000, kQuarter, {Own(2), Own(4)});
    n.direct.Begin(0);
    // Each head is tied to the head of the same index in the next chord, so two ties are open at
    // once.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(Notes::Head(chord, i)->CreateTie(n.direct, Notes::Head(next, i), false, true));
    n.direct.End();
    ASSERT_TRUE(n.Slur(0, 0x800, 1, 0x6000));
    Notes::SetMarks(chord, {{A::kStaccato, 255}});
    EXPECT_EQ(n.Notations(chord, 0),
              "<notations><tied type=\"start\" number=\"1\" orientation=\"under\"/>"
              "<slur type=\"start\" number=\"1\"></slur>"
              "<articulations><staccato placement=\"above\"/></articulations></notations>");
    // Number 1 is still held by the tie of the first head, so this one gets 2. The slur and the
    // staccato are not repeated.
    EXPECT_EQ(n.Notations(chord, 1),
              "<notations><tied type=\"start\" number=\"2\" orientation=\"under\"/></notations>");
    // The stop finds the number its own tie was given, here 1, while tie 2 is still open.
    EXPECT_EQ(n.Notations(next, 0),
              "<notations><tied type=\"stop\" number=\"1\" orientation=\"under\"/>"
              "<slur type=\"stop\" number=\"1\"></slur></notations>");
}

// ---------------------------------------------------------------- ornaments and marks

TEST(MusicXmlNotations, ATrillOfThreeChordsStartsContinuesAndStopsItsWavyLine) {
    Notes n;
    CStemChunk* chords[] = {n.Chord(0, 0x1000), n.Chord(0, 0x3000), n.Chord(0, 0x5000)};
    // The bounds take in the slices at 0x1000, 0x3000 and 0x5000, so the trill has a first, a
    // middle and a last chord.
    auto* trill = n.Span<CTrillChunkData>(CreateTrill, 0, 0x800, 0, 0x5800);
    ASSERT_TRUE(trill);
    // 128 is the code of a sharp, the same as in the accidental marks test. The mark is expected
    // at the first chord and not repeated under the wavy line.
    trill->SetAccidental(128);
    EXPECT_EQ(
        n.Notations(chords[0]),
        "<notations><ornaments><trill-mark/><accidental-mark placement=\"above\">sharp</accidental-mark>"
        "<wavy-line type=\"start\" number=\"1\"/></ornaments></notations>");
    EXPECT_EQ(n.Notations(chords[1]),
              "<notations><ornaments><wavy-line type=\"continue\" number=\"1\"/></ornaments></notations>");
    EXPECT_EQ(n.Notations(chords[2]),
              "<notations><ornaments><wavy-line type=\"stop\" number=\"1\"/></ornaments></notations>");
    // A trill of one chord has its mark and no line.
    CStemChunk* alone = n.Chord(1, 0x1000);
    // The bounds hold the single slice at 0x1000. With no second chord there is nowhere to stop a
    // wavy line, so none may be started.
    ASSERT_TRUE(n.Span<CTrillChunkData>(CreateTrill, 1, 0x800, 1, 0x1800));
    EXPECT_EQ(n.Notations(alone), "<notations><ornaments><trill-mark/></ornaments></notations>");
}

TEST(MusicXmlNotations, OrnamentsTakeTheirSideAndTheirAccidentals) {
    struct Case {
        std::vector<std::pair<int, int>> bytes;
        std::string ornaments;
    };
    // A byte of 255, which is -1, puts the ornament above and 1 puts it below. A turn uses both
    // accidental bytes, the first above and the second below. A mordent reads the first and an
    // inverted mordent the second, and their accidental marks carry no placement. The tremolo byte
    // is a count of strokes, not a side.
    const Case cases[] = {
        {{{A::kTurn, 255}, {A::kOrnamentAccidental1, 128}, {A::kOrnamentAccidental2, 32}},
         "<turn placement=\"above\"/><accidental-mark placement=\"above\">sharp</accidental-mark>"
         "<accidental-mark placement=\"below\">flat</accidental-mark>"},
        {{{A::kTurn, 1}}, "<turn placement=\"below\"/>"},
        // The chord's mordent plays the note above: MusicXML's inverted mordent, upper accidental.
        {{{A::kMordent, 255}, {A::kOrnamentAccidental1, 8}},
         "<inverted-mordent placement=\"above\"/><accidental-mark>natural</accidental-mark>"},
        {{{A::kInvertedMordent, 1}, {A::kOrnamentAccidental2, 128}},
         "<mordent placement=\"below\"/><accidental-mark>sharp</accidental-mark>"},
        {{{A::kTremolo, 3}}, "<tremolo>3</tremolo>"},
    };
    for (const Case& c : cases) {
        Notes n;
        CStemChunk* chord = n.Chord(0, 0x1000);
        Notes::SetMarks(chord, c.bytes);
        EXPECT_EQ(n.Notations(chord), "<notations><ornaments>" + c.ornaments + "</ornaments></notations>")
            << c.ornaments;
    }
}

// A tremolo byte outside the strokes the chord can show (1 to 4), say -3 from a damaged file,
// is no tremolo: a chord with nothing else gets no notations.
TEST(MusicXmlNotations, ATremoloWritesOnlyTheStrokesTheChordShows) {
    const struct {
        // The raw byte as stored: 253 is 256 - 3, so read with a sign it is -3. The rows 1 and 4
        // are the ends of the valid range and 5 is the first value past it.
        int byte;
        const char* notations;
    } table[] = {
        {1, "<notations><ornaments><tremolo>1</tremolo></ornaments></notations>"},
        {4, "<notations><ornaments><tremolo>4</tremolo></ornaments></notations>"},
        {253, ""},
        {5, ""},
    };
    for (const auto& row : table) {
        Notes n;
        CStemChunk* chord = n.Chord(0, 0x1000);
        Notes::SetMarks(chord, {{A::kTremolo, row.byte}});
        // An empty string means that not even an empty notations element is written.
        EXPECT_EQ(n.Notations(chord), row.notations) << row.byte;
    }
}

TEST(MusicXmlNotations, ArticulationsAndBowingsTakeTheirPlacements) {
    struct Case {
        std::vector<std::pair<int, int>> bytes;
        std::string inside;
    };
    // Accents go by the sign: 255 and 254, which are -1 and -2, are above, while 1 and 2 are
    // below. Staccato and tenuto differ at 254, which puts them below. For the bowing the value
    // picks the sign and not the side: 254 is an up-bow and 255 a down-bow, both above, and they
    // go into technical instead of articulations.
    const Case cases[] = {
        {{{A::kAccent, 255}, {A::kSoftAccent, 1}},
         "<articulations><accent placement=\"above\"/><strong-accent placement=\"below\"/></articulations>"},
        {{{A::kAccent, 2}, {A::kSoftAccent, 254}},
         "<articulations><accent placement=\"below\"/><strong-accent placement=\"above\"/></articulations>"},
        // Staccato and tenuto are above only for -1.
        {{{A::kStaccato, 255}, {A::kTenuto, 1}},
         "<articulations><staccato placement=\"above\"/><tenuto placement=\"below\"/></articulations>"},
        {{{A::kStaccato, 254}, {A::kTenuto, 255}},
         "<articulations><staccato placement=\"below\"/><tenuto placement=\"above\"/></articulations>"},
        {{{A::kBowing, 254}}, "<technical><up-bow placement=\"above\"/></technical>"},
        {{{A::kBowing, 255}}, "<technical><down-bow placement=\"above\"/></technical>"},
    };
    for (const Case& c : cases) {
        Notes n;
        CStemChunk* chord = n.Chord(0, 0x1000);
        Notes::SetMarks(chord, c.bytes);
        EXPECT_EQ(n.Notations(chord), "<notations>" + c.inside + "</notations>") << c.inside;
    }
}

TEST(MusicXmlNotations, FermatasAndArpeggios) {
    Notes n;
    CRestChunk* rest = n.AddRest(n.AddSlice(n.Measure(0, 0), 0x1000), kQuarter);
    // The sign of the parameter picks the shape: -1 is upright and 1 is inverted, for rests and
    // chords alike.
    rest->SetParam(CDurationChunk::kParamFermata, -1);
    musicxml::WriteNotations(n.ctx, *rest, nullptr);
    EXPECT_EQ(n.Take(), "<notations><fermata type=\"upright\"/></notations>");
    CStemChunk* chord = n.Chord(0, 0x3000);
    chord->SetParam(CDurationChunk::kParamFermata, 1);
    EXPECT_EQ(n.Notations(chord), "<notations><fermata type=\"inverted\"/></notations>");

    // Every head under the arpeggio; direction only for the arrow down.
    for (const int kind : {1, 0}) {
        CStemChunk* spread = n.Chord(1, kind ? 0x1000 : 0x4000, kQuarter, {Own(0), Own(4)});
        auto* arpeggio = new CArpeggioChunk(++n.doc.counter, kind);
        // The arpeggio hangs on the slice and not on the chord. Unlike the chord's slurs and
        // articulations, its mark is expected on the second head too.
        arpeggio->AttachToVe(spread->GetSlice());
        const std::string mark = kind ? "<arpeggiate direction=\"down\"/>" : "<arpeggiate/>";
        EXPECT_EQ(n.Notations(spread, 0), "<notations>" + mark + "</notations>");
        EXPECT_EQ(n.Notations(spread, 1), "<notations>" + mark + "</notations>");
    }
}

TEST(MusicXmlNotations, AccidentalMarksNameTheCodeWithTheirPlacement) {
    // Code 0 writes nothing. Bit 4 stands for parentheses, which an accidental mark does not show,
    // so 32 | 4 is a plain flat. Code 5 has no name but is not 0, so the element is written with
    // empty text. A placement of -1 is above, 1 is below, and 0 leaves the attribute out.
    const struct {
        int code, placement;
        const char* text;
    } cases[] = {
        {0, -1, ""},
        {128, -1, "<accidental-mark placement=\"above\">sharp</accidental-mark>"},
        {32, 1, "<accidental-mark placement=\"below\">flat</accidental-mark>"},
        {48, 0, "<accidental-mark>flat-flat</accidental-mark>"},
        {32 | 4, 0, "<accidental-mark>flat</accidental-mark>"},
        {192, 0, "<accidental-mark>double-sharp</accidental-mark>"},
        {5, 1, "<accidental-mark placement=\"below\"></accidental-mark>"},
    };
    for (const auto& c : cases) {
        Notes n;
        musicxml::WriteAccidentalMark(n.writer, c.code, c.placement);
        EXPECT_EQ(n.Take(), c.text) << c.code;
    }
}

// ---------------------------------------------------------------- lyrics

TEST(MusicXmlLyrics, SyllablesBeginGoOnAndEndWordsLineByLine) {
    Notes n;
    const struct {
        const char* text0;
        char separator0;
        const char* text1;  // line 2; null: no syllable
        char separator1;
    } slices[] = {
        {"Hal", '-', "Oh", ' '},  {"le", '-', nullptr, ' '}, {"lu", '-', "yes", '-'},
        {"jah", ' ', "ter", '-'}, {"Amen", ' ', "day", ' '},
    };
    std::vector<CVerticalEventChunk*> slicesMade;
    for (int i = 0; i < 5; ++i) {
        // Three chords go into the first bar, at 0x1000, 0x3000 and 0x5000, and the other two into
        // the second, at 0x1000 and 0x3000.
        CStemChunk* chord = n.Chord(i / 3, 0x1000 + (i % 3) * 0x2000);
        CVerticalEventChunk* slice = chord->GetSlice();
        // The second argument of SetLyric is the line counted from 0; the lyric number in the
        // output is one higher.
        slice->SetLyric(LyricSyllable(slices[i].text0, slices[i].separator0, 0), 0);
        if (slices[i].text1) slice->SetLyric(LyricSyllable(slices[i].text1, slices[i].separator1, 1), 1);
        slicesMade.push_back(slice);
    }
    // Line 1 only: an empty syllable at index 0 is skipped.
    CVerticalEventChunk* lone = n.Chord(1, 0x7000)->GetSlice();
    lone->SetLyric(LyricSyllable("ah", ' ', 1), 1);

    const char* expected[] = {
        "<lyric number=\"1\"><syllabic>begin</syllabic><text>Hal</text></lyric>"
        "<lyric number=\"2\"><syllabic>single</syllabic><text>Oh</text></lyric>",
        "<lyric number=\"1\"><syllabic>middle</syllabic><text>le</text></lyric>",
        "<lyric number=\"1\"><syllabic>middle</syllabic><text>lu</text></lyric>"
        "<lyric number=\"2\"><syllabic>begin</syllabic><text>yes</text></lyric>",
        "<lyric number=\"1\"><syllabic>end</syllabic><text>jah</text></lyric>"
        "<lyric number=\"2\"><syllabic>middle</syllabic><text>ter</text></lyric>",
        "<lyric number=\"1\"><syllabic>single</syllabic><text>Amen</text></lyric>"
        "<lyric number=\"2\"><syllabic>end</syllabic><text>day</text></lyric>",
    };
    for (int i = 0; i < 5; ++i) {
        musicxml::WriteLyrics(n.ctx, *slicesMade[std::size_t(i)]);
        EXPECT_EQ(n.Take(), expected[i]) << i;
    }
    musicxml::WriteLyrics(n.ctx, *lone);
    EXPECT_EQ(n.Take(), "<lyric number=\"2\"><syllabic>single</syllabic><text>ah</text></lyric>");
}

// A syllable held by an extender ends its word and carries the extend; the notes under the
// extender carry it on, and those under a hyphen hold nothing; neither ends or opens a word.
TEST(MusicXmlLyrics, AnExtenderEndsItsWordAndTheHeldNotesCarryIt) {
    Notes n;
    // The third row is an end and not a single, so the "-" before it left the word "Hal-" open.
    // "love" is a single, so the "_" before it opened no word. The held notes write an extend
    // without syllabic or text.
    const struct {
        const char* text;
        char separator;
        const char* lyric;
    } slices[] = {
        {"Hal", '-', "<lyric number=\"1\"><syllabic>begin</syllabic><text>Hal</text></lyric>"},
        {"-", ' ', ""},
        {"le", '_', "<lyric number=\"1\"><syllabic>end</syllabic><text>le</text><extend/></lyric>"},
        {"_", ' ', "<lyric number=\"1\"><extend/></lyric>"},
        {"love", '_', "<lyric number=\"1\"><syllabic>single</syllabic><text>love</text><extend/></lyric>"},
        {"_", ' ', "<lyric number=\"1\"><extend/></lyric>"},
        {"you", ' ', "<lyric number=\"1\"><syllabic>single</syllabic><text>you</text></lyric>"},
    };
    for (std::size_t i = 0; i < std::size(slices); ++i) {
        SCOPED_TRACE(i);
        // Four slices go into the first bar, 0x1800 apart from 0x1000 on, and the other three into
        // the second.
        CVerticalEventChunk* slice = n.Chord(int(i / 4), 0x1000 + std::int32_t(i % 4) * 0x1800)->GetSlice();
        slice->SetLyric(LyricSyllable(slices[i].text, slices[i].separator, 0), 0);
        musicxml::WriteLyrics(n.ctx, *slice);
        EXPECT_EQ(n.Take(), slices[i].lyric);
    }
}

// ---------------------------------------------------------------- the DTD

TEST(MusicXmlNotations, NotesHoldingThemAreValidMusicXml) {
    // The function returns an empty string when validation can run, and otherwise the reason,
    // which is shown with the skip. GTEST_SKIP leaves the test here.
    if (const std::string why = lytest::MusicXmlValidatorMissing(); !why.empty()) GTEST_SKIP() << why;

    Notes n;
    CStemChunk* a = n.Chord(0, 0x1000, kEighth, {Own(2), Own(4)});
    CStemChunk* b = n.Chord(0, 0x3000, 6);
    CStemChunk* c = n.Chord(0, 0x5000, kEighth);
    CStemChunk* d = n.Chord(1, 0x1000, kQuarter, {Own(2), Own(4)});
    n.Beam({a, b, c});
    n.direct.Begin(0);
    // The upper head of a and the only head of b are on the same step, as a tie needs.
    ASSERT_TRUE(Notes::Head(a, 1)->CreateTie(n.direct, Notes::Head(b), false, true));
    n.direct.End();
    // The slur runs from a to d over the barline, the tuplet holds a, b and c, and the trill holds
    // b, c and d. Thus starts, stops and a continued line all occur in one document.
    ASSERT_TRUE(n.Slur(0, 0x800, 1, 0x1800));
    ASSERT_TRUE(n.Span<CTupletChunkData>(CreateTuplet, 0, 0x800, 0, 0x5800));
    ASSERT_TRUE(n.Span<CTrillChunkData>(CreateTrill, 0, 0x2800, 1, 0x1800));
    Notes::SetMarks(a, {{A::kTurn, 255},
                        {A::kOrnamentAccidental1, 128},
                        {A::kOrnamentAccidental2, 8},
                        {A::kTremolo, 2},
                        {A::kBowing, 254},
                        {A::kAccent, 255},
                        {A::kSoftAccent, 1},
                        {A::kStaccato, 255},
                        {A::kTenuto, 1}});
    Notes::SetMarks(c, {{A::kMordent, 1}, {A::kOrnamentAccidental1, 32}});
    Notes::SetMarks(d, {{A::kInvertedMordent, 255}, {A::kOrnamentAccidental2, 128}});
    d->SetParam(CDurationChunk::kParamFermata, -1);
    (new CArpeggioChunk(++n.doc.counter, 1))->AttachToVe(d->GetSlice());
    a->GetSlice()->SetLyric(LyricSyllable("Hal", '-', 0), 0);
    // The chord b has no syllable. "le_" ends the word begun at a, and the "_" at d carries its
    // extender on.
    c->GetSlice()->SetLyric(LyricSyllable("le", '_', 0), 0);
    d->GetSlice()->SetLyric(LyricSyllable("_", ' ', 0), 0);

    CXmlWriter& w = n.writer;
    xmlpiece::OpenOneMeasureDocument(w, "Voice");
    // All notes go into one measure with the same pitch and duration, though d is in the second
    // bar. A DTD checks which elements occur and in what order, not whether the music adds up.
    for (CStemChunk* chord : {a, b, c, d})
        for (CNoteChunk* head : chord->GetNotes()) {
            w.BeginElement("note", false, false);
            // Every head after the first is marked as part of the chord, and the DTD wants that
            // mark before the pitch.
            if (head != chord->GetNotes().front()) w.BeginElement("chord", true, false);
            w.BeginElement("pitch", false, false);
            w.WriteTextElement("step", "C");
            w.WriteIntElement("octave", 4);
            w.EndElement();
            w.WriteIntElement("duration", 1);
            w.WriteIntElement("voice", 1);
            // Beams, notations and lyrics have to be written in this order, which is the order the
            // DTD fixes inside a note.
            musicxml::WriteBeams(n.ctx, *chord);
            musicxml::WriteNotations(n.ctx, *chord, head);
            if (head == chord->GetNotes().front()) musicxml::WriteLyrics(n.ctx, *chord->GetSlice());
            w.EndElement();
        }
    // These three calls close the elements that OpenOneMeasureDocument left open.
    w.EndElement();
    w.EndElement();
    w.EndElement();

    const std::string text(w.GetText());
    // A document without any of these elements could be valid too, so their presence is checked
    // before the validation.
    for (const char* element : {"<tied ", "<slur ", "<tuplet ", "<wavy-line ", "<turn ", "<mordent ",
                                "<inverted-mordent ", "<tremolo>", "<up-bow ", "<strong-accent ", "<fermata ",
                                "<arpeggiate ", "<lyric ", "<extend/>", "<beam "})
        EXPECT_NE(text.find(element), std::string::npos) << element;
    EXPECT_EQ(lytest::MusicXmlProblems(text), "");
}

}  // namespace musicxml_notations_test
