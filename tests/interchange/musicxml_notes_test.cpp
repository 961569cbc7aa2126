// MusicXML notes: pitch, duration with dots and tuplets, chords and grace notes, stems, accidentals,
// ties, and the staff and voice numbers of a two-staff part.
#include <gtest/gtest.h>

#include <string>

#include "interchange/musicxml/musicxml_context.h"
#include "interchange/musicxml/musicxml_notes.h"
#include "symbols/beam.h"
#include "symbols/octave_line.h"
#include "tests/interchange/musicxml_piece.h"
#include "tests/support/musicxml_validation.h"

namespace musicxml_notes_test {

using xmlpiece::Compact;
using xmlpiece::Count;
using xmlpiece::MeasureText;
using xmlpiece::Piece;
using xmlpiece::Step;

// These flags are combined with a step to draw a head on the neighbouring staff while its chord
// stays on its own.
constexpr std::int32_t kOnStaffAbove = 0x200000;
constexpr std::int32_t kOnStaffBelow = 0x10000;

TEST(MusicXmlNotes, ADottedEighthInATripletLastsSixOfTwelveDivisions) {
    Piece p(1, 1);
    // Type 5 is an eighth, and the last argument of Chord is its number of dots.
    for (std::int32_t at : {0x1000, 0x2000, 0x3000})
        p.Chord(p.Slice(p.M(0, 0), at), 5, {Step(4)}, 1)->SetStemLength(1792);
    ASSERT_TRUE(p.Tuplet(p.M(0, 0), 0x0800, 0x3800));
    // MeasureText counts measures from 1, while the bars passed to M count from 0.
    const std::string measure = MeasureText(p.Xml(), 1);
    // An eighth with its dot in a triplet needs 2 x 2 x 3 = 12 divisions per quarter; it lasts
    // 12 / 2 = 6, plus 3 for the dot, = 9, times 2 / 3 = 6.
    EXPECT_NE(measure.find("<divisions>12</divisions>"), std::string::npos) << measure;
    // The count of 3 shows that each member of the triplet repeats the dot and the time
    // modification, not just the first.
    EXPECT_EQ(Count(measure,
                    "<note><pitch><step>B</step><octave>4</octave></pitch><duration>6</duration>"
                    "<voice>1</voice><type>eighth</type><dot/><time-modification><actual-notes>3"
                    "</actual-notes><normal-notes>2</normal-notes></time-modification><stem>up</stem>"),
              3);
    // Three notes of 6 leave 48 - 18 = 30 of the bar.
    EXPECT_NE(measure.find("<forward><duration>30</duration></forward></measure>"), std::string::npos);
}

TEST(MusicXmlNotes, AChordWritesOneNotePerHeadAndGraceComesBeforeChord) {
    Piece p(1, 1);
    // The third argument makes the slice a grace slice. It stands at 0x200, before the main chord
    // at 0x400, so its notes are expected first.
    CStemChunk* grace = p.Chord(p.Slice(p.M(0, 0), 0x200, true), 5, {Step(-2), Step(0)});
    grace->SetStemLength(1792);
    p.Chord(p.Slice(p.M(0, 0), 0x400), 4, {Step(-2), Step(0), Step(2)})->SetStemLength(1792);
    // Step 0 is E4, the lowest line of the treble staff, so steps -2, 0 and 2 are C, E and G. With
    // 2 divisions the bar has 8; the quarter takes 2, the grace notes take nothing, and the
    // closing forward covers the 6 that are left.
    const std::string measure = MeasureText(p.Xml(), 1);
    // The grace eighth makes the divisions 2; a grace note has no duration.
    const std::string expected =
        "<note><grace slash=\"yes\"/><pitch><step>C</step><octave>4</octave></pitch><voice>1</voice>"
        "<type>eighth</type><stem>up</stem></note>"
        "<note><grace slash=\"yes\"/><chord/><pitch><step>E</step><octave>4</octave></pitch><voice>1</voice>"
        "<type>eighth</type><stem>up</stem></note>"
        "<note><pitch><step>C</step><octave>4</octave></pitch><duration>2</duration><voice>1</voice>"
        "<type>quarter</type><stem>up</stem></note>"
        "<note><chord/><pitch><step>E</step><octave>4</octave></pitch><duration>2</duration><voice>1</voice>"
        "<type>quarter</type><stem>up</stem></note>"
        "<note><chord/><pitch><step>G</step><octave>4</octave></pitch><duration>2</duration><voice>1</voice>"
        "<type>quarter</type><stem>up</stem></note>"
        "<forward><duration>6</duration></forward></measure>";
    EXPECT_NE(measure.find(expected), std::string::npos) << measure;
    EXPECT_EQ(lytest::MusicXmlProblems(p.Raw()), "");
}

TEST(MusicXmlNotes, ABeamedGraceNoteHasNoSlash) {
    Piece p(1, 1);
    CStemChunk* first = p.Chord(p.Slice(p.M(0, 0), 0x100, true), 5, {Step(4)});
    CStemChunk* second = p.Chord(p.Slice(p.M(0, 0), 0x200, true), 5, {Step(3)});
    p.direct.Begin(0);
    // The beam is what changes the slash: the unbeamed grace chord of the test above has the value
    // yes, these two have no.
    CBeamChunkData* beam = CreateBeamData(p.direct, p.Staff(0));
    AssociateWithLongChunk(p.direct, beam, first);
    AssociateWithLongChunk(p.direct, beam, second);
    p.direct.End();
    const std::string measure = MeasureText(p.Xml(), 1);
    EXPECT_EQ(Count(measure, "<note><grace slash=\"no\"/>"), 2);
    EXPECT_EQ(Count(measure, "<duration>"), 1);  // only the closing forward's
}

TEST(MusicXmlNotes, StemDirectionFollowsTheDurationAndTheStemLength) {
    struct Case {
        int type;
        std::int32_t length;
        const char* stem;
    };
    // Types 1 and 2 have no stem, whatever length is stored. From type 3 on the sign decides: 1 is
    // the smallest length that points up, and 0 counts as down.
    const Case cases[] = {{1, 1792, "none"}, {2, 1792, "none"}, {3, -1792, "down"},
                          {4, 0, "down"},    {4, 1, "up"},      {5, 1792, "up"}};
    for (const Case& c : cases) {
        Piece p(1, 1);
        p.Chord(p.Slice(p.M(0, 0), 0x400), c.type, {Step(4)})->SetStemLength(c.length);
        const std::string measure = MeasureText(p.Xml(), 1);
        EXPECT_EQ(Count(measure, std::string("<stem>") + c.stem + "</stem>"), 1) << c.type << " " << c.length;
    }
}

TEST(MusicXmlNotes, TheNoteBodyWritesTiesAccidentalsAndNoGraceDuration) {
    struct Case {
        bool tieStop;
        bool tieStart;
        int accidental;
        bool grace;
        const char* body;
    };
    // The stop of a tie comes before the start, and both stand between duration and voice. A grace
    // note loses its duration but keeps its tie. Bit 4 of the accidental turns into parentheses:
    // 128 | 4 is a sharp in parentheses, 128 a plain one.
    const Case cases[] = {
        {false, false, 0, false, "<duration>1</duration><voice>1</voice><type>quarter</type>"},
        {true, true, 0, false,
         "<duration>1</duration><tie type=\"stop\"/><tie "
         "type=\"start\"/><voice>1</voice><type>quarter</type>"},
        {false, false, 8, false,
         "<duration>1</duration><voice>1</voice><type>quarter</type><accidental parentheses=\"no\">natural"
         "</accidental>"},
        {false, false, 32 | 4, false,
         "<duration>1</duration><voice>1</voice><type>quarter</type><accidental parentheses=\"yes\">flat"
         "</accidental>"},
        {false, true, 128 | 4, true,
         "<tie type=\"start\"/><voice>1</voice><type>quarter</type><accidental parentheses=\"yes\">sharp"
         "</accidental>"},
        {false, false, 128, false,
         "<duration>1</duration><voice>1</voice><type>quarter</type><accidental parentheses=\"no\">sharp"
         "</accidental>"},
        {false, false, 192, false,
         "<duration>1</duration><voice>1</voice><type>quarter</type><accidental "
         "parentheses=\"no\">double-sharp"
         "</accidental>"},
    };
    for (const Case& c : cases) {
        Piece p(1, 1);
        CStemChunk* stem = p.Chord(p.Slice(p.M(0, 0), 0x400), 4, {Step(4)});
        // A writer and context of their own keep the rest of the measure out of the text, so the
        // body can be compared whole.
        CXmlWriter w;
        musicxml::Context ctx(w, p.score);
        // One division per quarter makes the quarter's duration 1, as the table expects.
        ctx.divisions = 1;
        // The ties and the accidental come from the arguments; the chord in the piece has neither.
        musicxml::WriteNoteBody(ctx, *stem, c.tieStop, c.tieStart, c.accidental, -1, c.grace);
        EXPECT_EQ(Compact(std::string(w.GetText())), c.body) << c.accidental;
    }
}

// Waits for AccidentalName to clear only the parenthesis bit 0x04: clearing 0x10 turns the
// flat-flat 0x30 into a flat.
TEST(MusicXmlNotes, AFlatFlatIsNamedSo) {
    Piece p(1, 1);
    CStemChunk* stem = p.Chord(p.Slice(p.M(0, 0), 0x400), 4, {Step(4)});
    CXmlWriter w;
    musicxml::Context ctx(w, p.score);
    // 48 is 0x30, the flat 0x20 together with 0x10. It has no bit 0x04, so the parentheses are no.
    musicxml::WriteNoteBody(ctx, *stem, false, false, 48, -1, false);
    EXPECT_NE(Compact(std::string(w.GetText())).find("<accidental parentheses=\"no\">flat-flat</accidental>"),
              std::string::npos);
}

TEST(MusicXmlNotes, PitchTakesTheKeysAlterationAndTiedHeadsWriteTheirTies) {
    Piece p(1, 2);
    // The key has one sharp, so the F on step 1 is altered without showing an accidental.
    p.Key(0, 0, 1, CKeySignatureChunk::kSharps);
    // F4 in G major sounds F sharp; E5 and the B4 tied over the barline need no alteration.
    CStemChunk* first = p.Chord(p.Slice(p.M(0, 0), 0x400), 2, {Step(1), Step(7)});
    CStemChunk* second = p.Chord(p.Slice(p.M(0, 1), 0x400), 2, {Step(7)});
    p.direct.Begin(0);
    // Head 1 of the first chord is step 7, the E5, and it is tied to the only head in the next
    // bar. The F has no tie, so no tie element may follow its duration.
    first->GetNotes()[1]->CreateTie(p.direct, second->GetNotes()[0], false);
    p.direct.End();
    const std::string xml = p.Xml();
    EXPECT_NE(
        MeasureText(xml, 1).find("<note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch>"
                                 "<duration>4</duration><voice>1</voice><type>whole</type><stem>none</stem>"),
        std::string::npos);
    EXPECT_NE(MeasureText(xml, 1).find("<note><chord/><pitch><step>E</step><octave>5</octave></pitch>"
                                       "<duration>4</duration><tie type=\"start\"/><voice>1</voice>"),
              std::string::npos);
    EXPECT_NE(MeasureText(xml, 2).find("<note><pitch><step>E</step><octave>5</octave></pitch>"
                                       "<duration>4</duration><tie type=\"stop\"/><voice>1</voice>"),
              std::string::npos);
}

TEST(MusicXmlNotes, AHeadTiedOverTheBarlineKeepsTheAlterationOfItsFirstHead) {
    // In F major: a B4 made natural and tied over the barline still sounds B natural after it; a
    // head after the barline that shows a natural of its own is written as it shows.
    struct Case {
        int first, second;  // the accidentals the two heads show
        const char* stop;   // the second head's pitch
    };
    // The first row shows nothing on the second head, yet that head has no alter, because the tie
    // carries the natural over. In the last row neither head shows anything and the key's flat
    // gives -1.
    const Case cases[] = {
        {ly::kNatural, 0, "<pitch><step>B</step><octave>4</octave></pitch>"},
        {0, ly::kNatural, "<pitch><step>B</step><octave>4</octave></pitch>"},
        {0, 0, "<pitch><step>B</step><alter>-1</alter><octave>4</octave></pitch>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        Piece p(1, 2);
        p.Key(0, 0, 1, CKeySignatureChunk::kFlats);
        CStemChunk* first = p.Chord(p.Slice(p.M(0, 0), 0x400), 2, {Step(4)});
        CStemChunk* second = p.Chord(p.Slice(p.M(0, 1), 0x400), 2, {Step(4)});
        p.direct.Begin(0);
        if (c.first) first->GetNotes()[0]->ChangeAccidental(p.direct, c.first);
        if (c.second) second->GetNotes()[0]->ChangeAccidental(p.direct, c.second);
        first->GetNotes()[0]->CreateTie(p.direct, second->GetNotes()[0], false);
        p.direct.End();
        const std::string xml = p.Xml();
        // The pitch must follow the note tag and the duration must follow the pitch directly, so a
        // wrong or extra alter makes the search fail.
        EXPECT_NE(MeasureText(xml, 2).find(std::string("<note>") + c.stop +
                                           "<duration>4</duration><tie type=\"stop\"/>"),
                  std::string::npos);
    }
}

TEST(MusicXmlNotes, OctaveLinesShiftTheWrittenOctave) {
    struct Case {
        int kind;
        const char* octave;
    };
    // Kind 0 stands for no line at all and gives the octave to compare with. Kind 5 raises the
    // written octave by one and kind 6 lowers it by one.
    const Case cases[] = {{0, "<octave>4</octave>"}, {5, "<octave>5</octave>"}, {6, "<octave>3</octave>"}};
    for (const Case& c : cases) {
        Piece p(1, 1);
        p.Chord(p.Slice(p.M(0, 0), 0x400), 4, {Step(4)});
        if (c.kind) {
            p.direct.Begin(0);
            // The line runs from 0x100 to 0x7000, around the chord at 0x400, and takes the chord
            // in when its members are collected after the edit.
            CAll8ChunkData* line = CreateOctaveLine(p.direct, p.M(0, 0), 0x100, p.M(0, 0), 0x7000, c.kind);
            p.direct.End();
            ASSERT_TRUE(line);
            line->CollectMembers();
        }
        EXPECT_NE(MeasureText(p.Xml(), 1).find(std::string("<pitch><step>B</step>") + c.octave + "</pitch>"),
                  std::string::npos)
            << c.kind;
    }
}

TEST(MusicXmlNotes, CrossStaffHeadsAndLowerStaffVoicesGetTheirStaffAndVoiceNumbers) {
    Piece p(2, 1);
    p.Staff(0)->SetBracketingValue(0x300);
    p.Staff(1)->SetBracketingValue(0x100);
    // Upper staff: a head drawn on the staff below; lower staff: a head drawn on the staff above
    // in voice 1 and a rest in voice 2.
    p.Chord(p.Slice(p.M(0, 0), 0x400), 4, {kOnStaffBelow | Step(4)})->SetStemLength(1792);
    // One slice of the lower staff holds both the crossing chord and the rest of the second voice.
    CVerticalEventChunk* lower = p.Slice(p.M(1, 0), 0x400);
    p.Chord(lower, 4, {kOnStaffAbove | Step(2)})->SetStemLength(1792);
    p.Rest(lower, 4, 0, 1);
    const std::string measure = MeasureText(p.Xml(), 1);
    // The voice goes with the staff the head is drawn on. Voices on the second staff are numbered
    // from 5, so this head from the upper staff gets 4 + 1 = 5.
    EXPECT_NE(
        measure.find("<voice>5</voice><type>quarter</type><stem>up</stem><staff>2</staff></note><backup>"),
        std::string::npos)
        << measure;
    // The backup returns to the start of the bar before the notes of the lower staff are written.
    EXPECT_NE(measure.find("</backup><note><pitch>"), std::string::npos);
    EXPECT_NE(measure.find("<voice>1</voice><type>quarter</type><stem>up</stem><staff>1</staff></note>"),
              std::string::npos);
    // The rest stays on its own staff in the second voice there, which gives 4 + 2 = 6. It has no
    // stem element.
    EXPECT_NE(measure.find("<note><rest/><duration>1</duration><voice>6</voice><type>quarter</type>"
                           "<staff>2</staff></note>"),
              std::string::npos);
    EXPECT_EQ(lytest::MusicXmlProblems(p.Raw()), "");
}

}  // namespace musicxml_notes_test
