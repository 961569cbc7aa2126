// MusicXML measures: copies of a multi-measure rest, the attributes elements, the time kept with
// backup and forward, key cancels, the clef table and the print elements at line starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "drawing/line_staff.h"
#include "interchange/musicxml/musicxml_measures.h"
#include "interchange/musicxml/xml_writer.h"
#include "symbols/marks.h"
#include "tests/interchange/musicxml_piece.h"
#include "tests/support/musicxml_validation.h"

namespace musicxml_measures_test {

using xmlpiece::Compact;
using xmlpiece::Count;
using xmlpiece::MeasureText;
using xmlpiece::Piece;
using xmlpiece::Step;

constexpr const char* kNoChange = "<attributes></attributes>";
// With one division to the quarter, a 4/4 bar without notes is a single forward of 4.
constexpr const char* kWholeForward = "<forward><duration>4</duration></forward>";

// The timing of a measure: "n<duration>v<voice>[s<staff>]" per note, "b<n>" / "f<n>" per backup
// and forward, separated by blanks.
std::string Timeline(const std::string& measure) {
    // One pattern for both kinds keeps the items in document order. The lazy group ends at the
    // nearest closing note tag, and as '.' matches no line break, the measure has to be in compact
    // form.
    static const std::regex item("<note>(.*?)</note>|<(backup|forward)><duration>(\\d+)</duration>");
    static const std::regex duration("<duration>(\\d+)</duration>");
    static const std::regex voice("<voice>(\\d+)</voice>");
    static const std::regex staff("<staff>(\\d+)</staff>");
    std::string out;
    for (std::sregex_iterator it(measure.begin(), measure.end(), item), end; it != end; ++it) {
        const std::smatch& m = *it;
        if (!out.empty()) out += ' ';
        // Group 2 takes part only in the backup and forward branch, so it tells which branch
        // matched; group 3 then holds the duration.
        if (m[2].matched) {
            out += (m[2] == "backup" ? "b" : "f") + m[3].str();
            continue;
        }
        const std::string note = m[1].str();
        std::smatch field;
        out += 'n';
        // Fields are searched in the note's own text and left out when missing: a note of a
        // single-staff part reads "n2v1", one of a grand staff "n2v5s2".
        if (std::regex_search(note, field, duration)) out += field[1].str();
        if (std::regex_search(note, field, voice)) out += 'v' + field[1].str();
        if (std::regex_search(note, field, staff)) out += 's' + field[1].str();
    }
    return out;
}

TEST(MusicXmlMeasures, AMultiMeasureRestBecomesNumberedCopiesWithTheOpeningsOnlyInTheFirst) {
    Piece p(1, 2);
    // This option turns on the system breaks, which give the print element expected below.
    p.SetOption(1794, 1);
    p.Bar(1)->SetMultiRestCount(4);
    // The copies count on from the number of the bar they stand for, here 9 to 12.
    p.Bar(1)->GetStartBarline()->SetBarNumber(9);
    const std::string xml = p.Xml();
    // 21336 / 54 = 395 tenths.
    EXPECT_EQ(MeasureText(xml, 9),
              std::string("<measure number=\"9\" width=\"395\"><print new-system=\"no\"/>"
                          "<attributes><measure-style number=\"1\"><multiple-rest>4"
                          "</multiple-rest></measure-style></attributes>") +
                  kWholeForward + "</measure>");
    for (int n : {10, 11, 12})
        EXPECT_EQ(MeasureText(xml, n),
                  "<measure number=\"" + std::to_string(n) + "\">" + kWholeForward + "</measure>");
    // One ordinary bar and four for the rest. The two print elements belong to measures 1 and 9,
    // as the later copies have none.
    EXPECT_EQ(Count(xml, "<measure "), 5);
    EXPECT_EQ(Count(xml, "<print"), 2);
}

// A mark and a clef in the bar of a multi-measure rest go with its first measure only.
TEST(MusicXmlMeasures, TheMarksOfAMultiMeasureRestAreWrittenOnce) {
    Piece p(1, 2);
    p.Bar(1)->SetMultiRestCount(3);
    auto* forte = new CDynaSymbolChunk(++p.doc.counter, 8);
    // The mark at 0x1000 and the clef at 0x2000 both lie inside the bar, so they would turn up in
    // every copy if the contents were written per copy.
    forte->SetPosition(0x1000);
    forte->AttachToMeasure(p.M(0, 1));
    auto* bass = new CClefChunk(++p.doc.counter);
    bass->SetKind(2);
    bass->SetPosition(0x2000);
    bass->AttachToMeasure(p.M(0, 1));
    const std::string xml = p.Xml();
    EXPECT_EQ(Count(xml, "<measure "), 4);
    EXPECT_EQ(Count(xml, "<dynamics>"), 1);
    EXPECT_EQ(Count(xml, "<sign>F</sign>"), 1);
    EXPECT_NE(MeasureText(xml, 2).find("<dynamics>"), std::string::npos);
    for (int n : {3, 4})
        EXPECT_EQ(MeasureText(xml, n),
                  "<measure number=\"" + std::to_string(n) + "\">" + kWholeForward + "</measure>");
}

// A count read from a damaged file: at most 999 copies, and none below 0.
TEST(MusicXmlMeasures, AMultiMeasureRestCountOutOfReasonIsBounded) {
    // A null style means that no multiple-rest is expected: a count of -5 leaves an ordinary bar,
    // so two measures come out. The huge count gives the first bar plus 999 copies, and the number
    // written is capped along with them, so the two agree.
    const struct {
        std::int32_t count;
        int measures;
        const char* style;
    } table[] = {
        {2000000000, 1 + 999, "<multiple-rest>999</multiple-rest>"},
        {-5, 2, nullptr},
    };
    for (const auto& row : table) {
        Piece p(1, 2);
        p.Bar(1)->SetMultiRestCount(row.count);
        const std::string xml = p.Xml();
        EXPECT_EQ(Count(xml, "<measure "), row.measures) << row.count;
        EXPECT_EQ(Count(xml, "<multiple-rest>"), row.style ? 1 : 0) << row.count;
        if (row.style) EXPECT_NE(xml.find(row.style), std::string::npos);
    }
}

TEST(MusicXmlMeasures, TheFirstMeasureHasTheFullAttributesThenTheChangesAndItsOpeningClefOnce) {
    Piece p(1, 2);
    // A bass clef inside the first bar and an alto clef at the start of the second are changes.
    auto* bass = new CClefChunk(++p.doc.counter);
    bass->SetKind(2);
    bass->SetPosition(0x4000);
    bass->AttachToMeasure(p.M(0, 0));
    auto* alto = new CClefChunk(++p.doc.counter);
    alto->SetKind(4);
    alto->AttachToMeasure(p.M(0, 1));
    const std::string xml = p.Xml();
    // Three attributes elements are expected in order: the full set with the opening G clef, an
    // empty one because that clef must not be repeated as a change, and one for the bass clef. The
    // bass clef at 0x4000 gets no forward of its own: the bar has no notes, and its four divisions
    // follow in one piece.
    EXPECT_EQ(MeasureText(xml, 1),
              std::string("<measure number=\"1\" width=\"395\"><attributes><divisions>1</divisions>"
                          "<key><fifths>0</fifths></key><time><beats>4</beats><beat-type>4"
                          "</beat-type></time><clef><sign>G</sign><line>2</line></clef>"
                          "</attributes>") +
                  kNoChange + "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>" +
                  kWholeForward + "</measure>");
    EXPECT_EQ(MeasureText(xml, 2), std::string("<measure number=\"2\" width=\"395\">") + kNoChange +
                                       "<attributes><clef><sign>C</sign><line>3</line></clef></attributes>" +
                                       kWholeForward + "</measure>");
}

TEST(MusicXmlMeasures, AMeasureOfOneUndottedWholeRestWritesOnlyAForward) {
    struct Case {
        int type;
        int dots;
        const char* timeline;
    };
    // A half rest is written; so is a dotted whole rest (divisions 2: as long as the 6/4 bar).
    const Case cases[] = {{2, 0, "f4"}, {3, 0, "n2v1 f2"}, {2, 1, "n12v1"}};
    for (const Case& c : cases) {
        Piece p(1, 1);
        // A dotted whole rest lasts six quarters and would overrun 4/4, so the bar becomes 6/4. At
        // two divisions to the quarter that is 6 x 2 = 12, which fills the bar and leaves no
        // forward to write.
        if (c.dots) {
            auto* time = dynamic_cast<CTimeSignatureChunk*>(p.Bar(0)->GetTimeSignatureChunk());
            time->Set(6, 4, false);
        }
        p.Rest(p.Slice(p.M(0, 0), 0x400), c.type, c.dots);
        const std::string measure = MeasureText(p.Xml(), 1);
        EXPECT_EQ(Timeline(measure), c.timeline) << c.type << " " << c.dots;
        EXPECT_EQ(Count(measure, "<note>"), c.type == 2 && !c.dots ? 0 : 1);
    }
}

TEST(MusicXmlMeasures, BackupAndForwardKeepTwoVoicesInStep) {
    Piece p(1, 1);
    CVerticalEventChunk* first = p.Slice(p.M(0, 0), 0x400);
    // The last argument is the voice counted from 0, written as voice 1 or 2. Both voices start in
    // the same slice, so the second can only be written after a backup.
    p.Chord(first, 3, {Step(4)}, 0, 0);
    p.Chord(first, 4, {Step(0)}, 0, 1);
    p.Chord(p.Slice(p.M(0, 0), 0x3000), 4, {Step(1)}, 0, 1);
    const std::string measure = MeasureText(p.Xml(), 1);
    // Voice 1 ends at 2, the backup returns to 0, two quarters bring voice 2 to 2, and the forward
    // fills the bar to its 4 divisions.
    EXPECT_EQ(Timeline(measure), "n2v1 b2 n1v2 n1v2 f2");
}

TEST(MusicXmlMeasures, TheStavesOfAGrandStaffShareOneMeasureWithStaffNumbers) {
    Piece p(2, 1);
    // The shared bit 0x100 joins the two staves into one part. The lower one lacks 0x400, the bit
    // of a last staff, and the group still holds.
    p.Staff(0)->SetBracketingValue(0x300);
    p.Staff(1)->SetBracketingValue(0x100);
    p.Chord(p.Slice(p.M(0, 0), 0x400), 4, {Step(4)});
    CVerticalEventChunk* lower = p.Slice(p.M(1, 0), 0x400);
    p.Chord(lower, 3, {Step(2)});
    p.Rest(lower, 4, 0, 1);
    const std::string xml = p.Xml();
    const std::string measure = MeasureText(xml, 1);
    // Upper staff: a quarter; back to the start; lower staff: a half in voice 5, a quarter rest in
    // voice 6; the measure filled up to its four beats.
    EXPECT_EQ(Timeline(measure), "n1v1s1 b1 n2v5s2 b2 n1v6s2 f3");
    // In a part of several staves each clef carries the number of its staff; a single-staff part
    // leaves the number out.
    EXPECT_NE(measure.find("<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                           "<clef number=\"2\"><sign>G</sign><line>2</line></clef></attributes>"),
              std::string::npos);
    EXPECT_EQ(Count(xml, "<part id="), 1);
    // The checker returns its findings as text, so an empty text means that it found none. It gets
    // the raw document, not the compact form used for the comparisons.
    EXPECT_EQ(lytest::MusicXmlProblems(p.Raw()), "");
}

TEST(MusicXmlMeasures, AKeyChangeCancelsWhatItDropsOfTheKeyBefore) {
    struct Case {
        int count;
        int kind;
        int nextCount;
        int nextKind;
        const char* written;
    };
    constexpr int kSharps = CKeySignatureChunk::kSharps;
    constexpr int kFlats = CKeySignatureChunk::kFlats;
    // Sharps count as positive and flats as negative, in cancel as in fifths. From 3 sharps to 1,
    // two are dropped and cancel is 2; from 2 flats to 1 sharp both flats go and it is -2; from 1
    // sharp to 3 nothing is dropped, so there is no cancel. The same key again writes nothing.
    const Case cases[] = {
        {3, kSharps, 1, kSharps, "<key><cancel>2</cancel><fifths>1</fifths></key>"},
        {2, kFlats, 1, kSharps, "<key><cancel>-2</cancel><fifths>1</fifths></key>"},
        {3, kFlats, 1, kFlats, "<key><cancel>-2</cancel><fifths>-1</fifths></key>"},
        {1, kSharps, 3, kSharps, "<key><fifths>3</fifths></key>"},
        {2, kSharps, 2, kSharps, ""},
    };
    for (const Case& c : cases) {
        Piece p(1, 2);
        p.Key(0, 0, c.count, c.kind);
        CKeySignatureChunk* next = p.Key(0, 1, c.nextCount, c.nextKind);
        CXmlWriter w;
        // WriteKey is handed only the new key and has to find the one before it through the score,
        // so each case needs a piece with both keys in place.
        musicxml::WriteKey(w, next);
        EXPECT_EQ(Compact(std::string(w.GetText())), c.written) << c.count << " " << c.nextCount;
    }
    // In the document: the opening key in the full attributes, the change in the second measure.
    Piece p(1, 2);
    p.Key(0, 0, 3, kSharps);
    p.Key(0, 1, 1, kSharps);
    const std::string xml = p.Xml();
    EXPECT_NE(MeasureText(xml, 1).find("<key><fifths>3</fifths></key>"), std::string::npos);
    EXPECT_EQ(Count(MeasureText(xml, 1), "<key>"), 1);
    EXPECT_NE(
        MeasureText(xml, 2).find("<attributes><key><cancel>2</cancel><fifths>1</fifths></key></attributes>"),
        std::string::npos);
    // Without a key chunk the element is still written, with 0 fifths.
    CXmlWriter none;
    musicxml::WriteKey(none, nullptr);
    EXPECT_EQ(Compact(std::string(none.GetText())), "<key><fifths>0</fifths></key>");
}

TEST(MusicXmlMeasures, ClefKindsMapToSignLineAndOctaveChange) {
    struct Case {
        int kind;
        const char* content;
    };
    // Kinds 6 to 9 are the G and F clefs shifted an octave up or down. Kind 10 has no line, and
    // kind 11 is written just like kind 1, so the output does not tell those two apart.
    const Case cases[] = {
        {1, "<sign>G</sign><line>2</line>"},
        {2, "<sign>F</sign><line>4</line>"},
        {3, "<sign>C</sign><line>2</line>"},
        {4, "<sign>C</sign><line>3</line>"},
        {5, "<sign>C</sign><line>4</line>"},
        {6, "<sign>G</sign><line>2</line><clef-octave-change>1</clef-octave-change>"},
        {7, "<sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change>"},
        {8, "<sign>F</sign><line>4</line><clef-octave-change>1</clef-octave-change>"},
        {9, "<sign>F</sign><line>4</line><clef-octave-change>-1</clef-octave-change>"},
        {10, "<sign>percussion</sign>"},
        {11, "<sign>G</sign><line>2</line>"},
    };
    for (const Case& c : cases) {
        // A clef that is attached to no measure is enough for WriteClef. The staff number 0 passed
        // below leaves out the number attribute.
        CClefChunk clef(1);
        clef.SetKind(c.kind);
        CXmlWriter w;
        musicxml::WriteClef(w, &clef, 0);
        EXPECT_EQ(Compact(std::string(w.GetText())), std::string("<clef>") + c.content + "</clef>") << c.kind;
    }
    // A missing clef still gives an element, with the sign "none", and staff number 2 becomes its
    // number attribute.
    CXmlWriter numbered;
    musicxml::WriteClef(numbered, nullptr, 2);
    EXPECT_EQ(Compact(std::string(numbered.GetText())), "<clef number=\"2\"><sign>none</sign></clef>");
}

TEST(MusicXmlMeasures, TimeChangesMeasureRepeatsAndStaffSizesGoIntoTheChangeAttributes) {
    Piece p(1, 4);
    // The system layout option also brings the staff-details element expected in measure 4.
    p.SetOption(1793, 1);
    // Cut time from bar 2, common time from bar 3.
    auto* cut = new CTimeSignatureChunk(++p.doc.counter);
    // With 0 as the second value the signature is a symbol: 2 gives cut time, written as 2/2, and
    // 4 gives common time, written as 4/4.
    cut->Set(2, 0, false);
    cut->AddMeasure(p.Bar(1), true);
    auto* common = new CTimeSignatureChunk(++p.doc.counter);
    common->Set(4, 0, false);
    common->AddMeasure(p.Bar(2), true);
    // The repeat covers this one bar: its start joins the time signature in the change attributes,
    // and its stop needs another attributes element after the bar's time, still in the same
    // measure.
    p.M(0, 2)->SetRepeatLast(true);
    p.M(0, 3)->SetParamValue(2, 540);
    const std::string xml = p.Xml();
    // Two half beats of cut time last four divisions, as the bar of common time does.
    EXPECT_EQ(MeasureText(xml, 2),
              std::string("<measure number=\"2\" width=\"395\"><attributes><time symbol=\"cut\">"
                          "<beats>2</beats><beat-type>2</beat-type></time></attributes>") +
                  kWholeForward + "</measure>");
    EXPECT_EQ(MeasureText(xml, 3),
              std::string("<measure number=\"3\" width=\"395\"><attributes><time symbol=\"common\">"
                          "<beats>4</beats><beat-type>4</beat-type></time><measure-style "
                          "number=\"1\"><measure-repeat type=\"start\"/></measure-style>"
                          "</attributes>") +
                  kWholeForward +
                  "<attributes><measure-style number=\"1\"><measure-repeat type=\"stop\"/>"
                  "</measure-style></attributes></measure>");
    // Line distance 540 gives a staff size of 5400 / 54 = 100.
    EXPECT_NE(MeasureText(xml, 4).find("<attributes><staff-details number=\"1\"><staff-size>100</staff-size>"
                                       "</staff-details></attributes>"),
              std::string::npos);
    EXPECT_EQ(lytest::MusicXmlProblems(p.Raw()), "");
}

// Nine bars laid out on Letter pages: the bars that open a line and those that do not.
struct LaidOutPiece : Piece {
    // The lines are read from the laid-out page, so Refresh and Paginate come first. Only page 0
    // is collected, while the tests go through all nine bars, so these have to fit on that page.
    LaidOutPiece() : Piece(1, 9) {
        Refresh();
        score.Paginate(nullptr);
        for (const auto& line : part->GetPage(0)->GetLines())
            lineStarts.push_back(line->GetFirstBar()->GetBarIndex());
    }
    // Bar indexes in line order: entry i belongs to line i of page 0, so a position in this list
    // is also the index of the line.
    std::vector<int> lineStarts;
};

TEST(MusicXmlMeasures, ABarlineKnowsTheLaidOutLineItOpens) {
    LaidOutPiece p;
    const auto& lines = p.part->GetPage(0)->GetLines();
    for (int bar = 0; bar < 9; ++bar) {
        // Starts as null for each bar, because a barline that opens no line has to leave null
        // here.
        ScoreLine* line = nullptr;
        const bool opens = p.Bar(bar)->GetStartBarline()->GetStartedLine(line);
        const auto at = std::find(p.lineStarts.begin(), p.lineStarts.end(), bar);
        EXPECT_EQ(opens, at != p.lineStarts.end()) << bar;
        EXPECT_EQ(line, opens ? lines[std::size_t(at - p.lineStarts.begin())].get() : nullptr) << bar;
    }
    // The end barline of the last bar opens nothing.
    ScoreLine* none = nullptr;
    EXPECT_FALSE(p.Bar(8)->GetEndBarline()->GetStartedLine(none));
    EXPECT_EQ(none, nullptr);
}

TEST(MusicXmlMeasures, PrintElementsFollowTheExportPreferences) {
    LaidOutPiece p;
    // The second line is dereferenced below, so a layout with a single line has to stop the test.
    ASSERT_GE(p.lineStarts.size(), 2u);
    ASSERT_EQ(p.lineStarts.front(), 0);
    // All four off: no print at all.
    EXPECT_EQ(Count(p.Xml(), "<print"), 0);

    // System breaks alone: "no" on every bar inside a line, "yes" at every line start but the first.
    p.SetOption(1794, 1);
    std::string xml = Compact(p.Raw());
    const ScoreLine* second = p.part->GetPage(0)->GetLines()[1].get();
    for (int bar = 0; bar < 9; ++bar) {
        const std::string measure = MeasureText(xml, bar + 1);
        const bool starts = std::find(p.lineStarts.begin(), p.lineStarts.end(), bar) != p.lineStarts.end();
        // Bar 0 opens a line but gets neither "no" nor "yes", as no system comes before it; its
        // print holds the system layout alone, which is checked further down.
        EXPECT_EQ(Count(measure, "<print new-system=\"no\"/>"), starts ? 0 : 1) << bar;
        EXPECT_EQ(Count(measure, "<print new-system=\"yes\">"), starts && bar != 0 ? 1 : 0) << bar;
    }
    // Indents are divided as integers, so system margins come out in whole tenths, unlike the page
    // margins below with their two decimals.
    const std::string margins =
        "<system-layout><system-margins><left-margin>" + std::to_string(second->GetLeftIndent() / 54) +
        "</left-margin><right-margin>" + std::to_string(second->GetRightIndent() / 54) +
        "</right-margin></system-margins></system-layout></print>";
    EXPECT_NE(MeasureText(xml, p.lineStarts[1] + 1).find("<print new-system=\"yes\">" + margins),
              std::string::npos);
    EXPECT_NE(MeasureText(xml, 1).find("<print><system-layout>"), std::string::npos);

    // Page layout alone: the first line of the page gets the page's sizes and margins in tenths
    // (77724 x 100584 and 4572 in 1/360 mm), the other lines nothing.
    p.SetOption(1794, 0);
    p.SetOption(1792, 1);
    xml = Compact(p.Raw());
    // 100584 / 54 = 1862.67, 77724 / 54 = 1439.33 and 4572 / 54 = 84.67. System breaks are off
    // again, so this is the only print element left in the document.
    EXPECT_NE(
        MeasureText(xml, 1).find("<print><page-layout><page-height>1862.67</page-height><page-width>1439.33"
                                 "</page-width><page-margins><left-margin>84.67</left-margin><right-margin>"
                                 "84.67</right-margin><top-margin>84.67</top-margin><bottom-margin>84.67"
                                 "</bottom-margin></page-margins></page-layout></print>"),
        std::string::npos);
    EXPECT_EQ(Count(xml, "<print"), 1);
    EXPECT_EQ(lytest::MusicXmlProblems(p.Raw()), "");
}

TEST(MusicXmlMeasures, ALaterLineOfAPageWritesItsDistanceFromTheLineAbove) {
    LaidOutPiece p;
    p.SetOption(1793, 1);
    const auto& lines = p.part->GetPage(0)->GetLines();
    ASSERT_GE(lines.size(), 2u);
    const ScoreLine& above = *lines[0];
    const ScoreLine& line = *lines[1];
    // The distance takes half the top gap of either line, this line's header gap, the gap above
    // its first visible staff and the gap below the last staff of the line above. The sum is
    // divided once at the end; cutting each term to whole tenths first could give a smaller
    // number.
    const std::int32_t distance =
        (line.GetHeaderGap() + line.GetTopGap() / 2 + above.GetTopGap() / 2 +
         line.GetFirstVisibleStaff()->GetGapAbove() + above.GetLastStaff()->GetGapBelow()) /
        54;
    EXPECT_NE(MeasureText(Compact(p.Raw()), p.lineStarts[1] + 1)
                  .find("<print><system-layout><system-distance>" + std::to_string(distance) +
                        "</system-distance></system-layout></print>"),
              std::string::npos);
}

TEST(MusicXmlMeasures, SystemLayoutWritesDistancesAndStaffSizes) {
    Piece p(2, 1);
    p.SetOption(1793, 1);
    p.Refresh();
    p.score.Paginate(nullptr);
    const ScorePage* page = p.part->GetPage(0);
    const ScoreLine* line = page->GetLines()[0].get();
    const LineStaff* upper = line->GetVisibleStaff(0);
    const LineStaff* lower = line->GetVisibleStaff(1);
    // Both staves are dereferenced next, so a null has to stop the test.
    ASSERT_TRUE(upper && lower);
    // The first line has no line above it: the heights of credits and title take the place of that
    // line's share, and the result goes into top-system-distance instead of system-distance.
    const std::string top =
        std::to_string((page->GetCreditsHeight() + page->GetTitleHeight() + line->GetTopGap() / 2 +
                        line->GetHeaderGap() + upper->GetGapAbove()) /
                       54);
    // The gap below the upper staff and the gap above the lower one are added before the cut to
    // whole tenths.
    const std::string between = std::to_string((upper->GetGapBelow() + lower->GetGapAbove()) / 54);
    const std::string xml = Compact(p.Raw());
    // The staff size checked last is ten times the line distance over 54: 6090 / 54 = 112.8, cut
    // to 112.
    EXPECT_NE(xml.find("<print><system-layout><top-system-distance>" + top +
                       "</top-system-distance></system-layout><staff-layout number=\"2\"><staff-distance>" +
                       between + "</staff-distance></staff-layout></print>"),
              std::string::npos);
    // The default line distance 609 gives a staff size of 112 (two staves, each its own part).
    EXPECT_EQ(Count(xml, "<staff-details number=\"1\"><staff-size>112</staff-size></staff-details>"), 2);
}

TEST(MusicXmlMeasures, PageBreaksMarkTheFirstLineOfEveryPageButTheFirst) {
    // Enough bars to spill onto a second page, which the assertion below makes sure of; a single
    // page would leave no page break to check.
    Piece p(1, 80);
    p.SetOption(1795, 1);
    p.Refresh();
    p.score.Paginate(nullptr);
    ASSERT_GE(p.part->GetPageCount(), 2);
    const std::string xml = Compact(p.Raw());
    for (int page = 0; page < p.part->GetPageCount(); ++page) {
        const int bar = p.part->GetPage(page)->GetLines().front()->GetFirstBar()->GetBarIndex();
        // Page 0 gets a print element too, but an empty one, as there is no earlier page to break
        // from.
        EXPECT_NE(MeasureText(xml, bar + 1)
                      .find(page == 0 ? "<print></print>" : "<print new-page=\"yes\"></print>"),
                  std::string::npos)
            << page;
    }
    // One print per page in total, so neither the later lines of a page nor the bars inside a line
    // get one.
    EXPECT_EQ(Count(xml, "<print"), p.part->GetPageCount());
}

}  // namespace musicxml_measures_test
