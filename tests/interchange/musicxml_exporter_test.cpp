// The MusicXML document frame: header, page layout defaults, the grouping of staves into
// MusicXML parts, the part list, file names and the number tables.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "interchange/musicxml/musicxml_exporter.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/test_support.h"

namespace {

// The text between the first "<NAME" and the end of its element, or "" when there is none.
std::string Element(const std::string& doc, const std::string& name) {
    // The opening tag is matched by prefix, so a name also finds longer names that begin with it:
    // "score-part" lands on the root's "<score-partwise", and the result then runs from the root
    // to the first closing score-part tag.
    const std::size_t start = doc.find("<" + name);
    if (start == std::string::npos) return {};
    const std::size_t end = doc.find("</" + name + ">", start);
    // The 3 covers "</" and ">", so the closing tag belongs to the result: for "part-list" it has
    // 9 + 3 = 12 characters.
    return end == std::string::npos ? std::string() : doc.substr(start, end + name.size() + 3 - start);
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(MusicXmlExporter, HeaderAndPartList) {
    gridtest::Grid g(3, 1);
    g.score.SetTitle("Etude & Fugue");
    g.score.SetComposer("A. Composer");
    g.Staff(0)->StoreName("Flute");
    CMusicXmlExporter exporter(&g.score, "x.xml");
    const std::string doc = exporter.BuildDocument(0);
    const std::string start =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\r\n"
        "\r\n<score-partwise version=\"1.1\">"
        "\r\n\t<movement-title>Etude &amp; Fugue</movement-title>"
        "\r\n\t<identification>"
        "\r\n\t\t<creator type=\"composer\">A. Composer</creator>"
        "\r\n\t\t<encoding>"
        "\r\n\t\t\t<software>lyrano</software>"
        "\r\n\t\t\t<encoding-date>";
    // Only the beginning is compared, up to the opened encoding-date, because what follows changes
    // with the day of the run.
    EXPECT_EQ(doc.substr(0, start.size()), start);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The expected date is the local calendar day, not the UTC one.
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    EXPECT_NE(doc.find(std::string("<encoding-date>") + date + "</encoding-date>"), std::string::npos);
    // 6 mm for 40 tenths makes a tenth 0.15 mm. In units of 1/360 mm that is 54, the divisor
    // behind the layout sizes expected in these tests.
    EXPECT_NE(doc.find("\r\n\t<defaults>\r\n\t\t<scaling>\r\n\t\t\t<millimeters>6.00</millimeters>"
                       "\r\n\t\t\t<tenths>40</tenths>\r\n\t\t</scaling>"),
              std::string::npos);

    // Three plain staves: three parts of one staff each, in the part list and in the body.
    const std::string list = Element(doc, "part-list");
    EXPECT_NE(list.find("<score-part id=\"P1\">\r\n\t\t\t<part-name>Flute</part-name>"), std::string::npos);
    // The blank after the name keeps longer names such as "<score-partwise" out of the count.
    EXPECT_EQ(Count(list, "<score-part "), 3);
    EXPECT_NE(list.find("<score-part id=\"P3\">"), std::string::npos);
    const std::string banner = "<!--\r\n" + std::string(59, '=') + "\r\n-->\r\n";
    EXPECT_NE(doc.find("</part-list>" + banner + "\r\n\t<part id=\"P1\">"), std::string::npos);
    EXPECT_EQ(Count(doc, "<part id="), 3);
    // The closing tag of the root has 17 characters and its line break 2: nothing may follow the
    // tag, not even a newline.
    EXPECT_EQ(doc.substr(doc.size() - 19), "\r\n</score-partwise>");
}

// Grand-staff groups become one part of several staves; ossia staves belong to no part.
TEST(MusicXmlExporter, PartGroups) {
    // The three grand-staff values share the bit 0x100; the first staff adds 0x200 and the last
    // 0x400. kAlone has none of these bits.
    constexpr std::uint32_t kAlone = 7, kGrandFirst = 0x300, kGrandLast = 0x500, kGrandMiddle = 0x100;
    const struct {
        std::vector<std::uint32_t> flags;
        std::vector<int> ossia;  // the ossia kind of each staff
        // Staff indexes, from 0, of each expected part; an ossia staff is listed only when the
        // score has nothing else.
        std::vector<std::vector<int>> parts;
    } table[] = {
        {{kAlone, kAlone, kAlone}, {0, 0, 0}, {{0}, {1}, {2}}},
        {{kGrandFirst, kGrandLast, kAlone}, {0, 0, 0}, {{0, 1}, {2}}},
        // An ossia inside the group: skipped; its member bit keeps the group together.
        {{kGrandFirst, kGrandMiddle, kGrandLast}, {0, 1, 0}, {{0, 2}}},
        {{kGrandFirst, kAlone, kGrandLast}, {0, 2, 0}, {{0}, {2}}},
        // Nothing but ossia staves: they make the parts (a part list may not be empty).
        {{kAlone, kAlone}, {1, 2}, {{0}, {1}}},
    };
    // In the third row the middle ossia carries 0x100, so staves 0 and 2 share P1. In the fourth
    // it carries 7, which breaks the run: staff 0 becomes P1 and staff 2 becomes P2, although they
    // are still marked as first and last.
    for (const auto& row : table) {
        gridtest::Grid g(int(row.flags.size()), 1);
        for (std::size_t i = 0; i < row.flags.size(); ++i) {
            g.Staff(int(i))->SetBracketingValue(std::int32_t(row.flags[i]));
            g.Staff(int(i))->SetOssiaKind(row.ossia[i]);
        }
        CMusicXmlExporter exporter(&g.score, "x.xml");
        const std::string doc = exporter.BuildDocument(0);
        const auto& groups = exporter.GetPartGroups();
        // The sizes are asserted because the loops run over the groups found and index the
        // expected parts with the same numbers.
        ASSERT_EQ(groups.size(), row.parts.size());
        for (std::size_t p = 0; p < groups.size(); ++p) {
            EXPECT_EQ(groups[p].id, "P" + std::to_string(p + 1));
            ASSERT_EQ(groups[p].staves.size(), row.parts[p].size());
            for (std::size_t s = 0; s < row.parts[p].size(); ++s)
                EXPECT_EQ(groups[p].staves[s], g.Staff(row.parts[p][s]));
        }
        EXPECT_EQ(Count(doc, "<score-part "), int(row.parts.size()));
    }
}

TEST(MusicXmlExporter, PianoStavesAreListedAsPiano) {
    for (const char* name : {"PianoR", "PianoL"}) {
        gridtest::Grid g(1, 1);
        g.Staff(0)->StoreName(name);
        g.Staff(0)->SetOssiaKind(0);
        CMusicXmlExporter exporter(&g.score, "x.xml");
        const std::string list = Element(exporter.BuildDocument(0), "score-part");
        EXPECT_NE(
            list.find("<part-name>Piano</part-name>\r\n\t\t\t<part-abbreviation>Pno</part-abbreviation>"),
            std::string::npos)
            << list;
    }
}

TEST(MusicXmlExporter, PageLayoutDefaults) {
    gridtest::Grid g(1, 1);
    PageTemplateList& templates = g.part->GetPageTemplates();
    // The template is copied into a local, so the edits reach the score only through SetTemplate.
    // Template 2 comes out below as the "odd" margins and template 3 as the "even" ones.
    PageTemplate left = templates.GetTemplate(2);
    left.paperWidth = 77724;  // 1439.33 tenths
    left.paperHeight = 54 * 2000;
    left.leftMargin = 540;
    left.rightMargin = 1080;
    left.topMargin = 27;
    left.bottomMargin = 54;
    templates.SetTemplate(2, left);
    PageTemplate right = left;
    // The one value that differs from the left page, so it tells the two blocks of margins apart:
    // 5400 / 54 = 100.00 against 540 / 54 = 10.00.
    right.leftMargin = 5400;
    templates.SetTemplate(3, right);

    // Mode 0 writes no page layout, although both templates are filled in.
    templates.SetLayoutMode(0);
    EXPECT_EQ(Element(CMusicXmlExporter(&g.score, "x").BuildDocument(0), "page-layout"), "");

    templates.SetLayoutMode(3);  // facing pages: sizes from the left page
    EXPECT_EQ(Element(CMusicXmlExporter(&g.score, "x").BuildDocument(0), "page-layout"),
              "<page-layout>"
              "\r\n\t\t\t<page-height>2000.00</page-height>"
              "\r\n\t\t\t<page-width>1439.33</page-width>"
              "\r\n\t\t\t<page-margins type=\"odd\">"
              "\r\n\t\t\t\t<left-margin>10.00</left-margin>"
              "\r\n\t\t\t\t<right-margin>20.00</right-margin>"
              "\r\n\t\t\t\t<top-margin>0.50</top-margin>"
              "\r\n\t\t\t\t<bottom-margin>1.00</bottom-margin>"
              "\r\n\t\t\t</page-margins>"
              "\r\n\t\t\t<page-margins type=\"even\">"
              "\r\n\t\t\t\t<left-margin>100.00</left-margin>"
              "\r\n\t\t\t\t<right-margin>20.00</right-margin>"
              "\r\n\t\t\t\t<top-margin>0.50</top-margin>"
              "\r\n\t\t\t\t<bottom-margin>1.00</bottom-margin>"
              "\r\n\t\t\t</page-margins>"
              "\r\n\t\t</page-layout>");

    templates.SetLayoutMode(1);  // loose leaf: one set of margins for both
    const std::string loose = Element(CMusicXmlExporter(&g.score, "x").BuildDocument(0), "page-layout");
    EXPECT_EQ(Count(loose, "<page-margins type=\"both\">"), 1);
    // This count takes in margins of every type, so it rules out "odd" and "even" blocks beside
    // the "both" one.
    EXPECT_EQ(Count(loose, "<page-margins"), 1);
}

TEST(MusicXmlExporter, FileNamesOfScoreParts) {
    // A single part keeps the path as given. With more, "_part" and the index plus one go before
    // the extension, without padding: index 9 gives "_part10". In the last row the only dot is in
    // a directory name, which is no extension, so the suffix goes at the end.
    const struct {
        const char* path;
        int parts;
        int index;
        const char* written;
    } table[] = {
        {"/s/song.xml", 1, 0, "/s/song.xml"},
        {"/s/song.xml", 2, 0, "/s/song_part1.xml"},
        {"/s/song.xml", 2, 1, "/s/song_part2.xml"},
        {"/s/song.xml", 12, 9, "/s/song_part10.xml"},
        {"/s/song.musicxml", 2, 1, "/s/song_part2.musicxml"},
        {"/my.scores/song", 2, 0, "/my.scores/song_part1"},
    };
    for (const auto& row : table)
        EXPECT_EQ(CMusicXmlExporter::PartPath(row.path, row.parts, row.index), row.written) << row.path;
}

TEST(MusicXmlExporter, ExportPartSavesOrSaysNot) {
    gridtest::Grid g(1, 2);
    lytest::TempDir dir;
    const std::string path = (dir / "one.xml").string();
    CMusicXmlExporter exporter(&g.score, path);
    ASSERT_TRUE(exporter.ExportPart(nullptr, 0));
    // A second exporter for the same score and path has to build the very bytes found in the file,
    // so saving may not convert anything, line ends included.
    EXPECT_EQ(lytest::ReadFileBytes(path), CMusicXmlExporter(&g.score, path).BuildDocument(0));
    EXPECT_FALSE(exporter.ExportPart(nullptr, 1));  // no such score part
    // The directory "none" is not created, so the file cannot be written and the failure has to
    // come back as false.
    EXPECT_FALSE(CMusicXmlExporter(&g.score, (dir / "none" / "x.xml").string()).ExportPart(nullptr, 0));
}

TEST(MusicXmlNumberTable, SixSlots) {
    musicxml::NumberTable table;
    // Numbers start at 1, which leaves 0 to mean "no number": ids 101 to 106 take 1 to 6 in order.
    for (std::uint32_t id = 101; id <= 106; ++id) EXPECT_EQ(table.Acquire(id), int(id - 100));
    EXPECT_EQ(table.Acquire(107), 0);  // a seventh gets no number
    // The refused id leaves no trace: looking it up or releasing it gives 0 as well.
    EXPECT_EQ(table.Find(107), 0);
    EXPECT_EQ(table.Release(107), 0);
    EXPECT_EQ(table.Find(104), 4);
    // Release returns the number it frees, and the other ids keep theirs.
    EXPECT_EQ(table.Release(103), 3);
    EXPECT_EQ(table.Find(103), 0);
    EXPECT_EQ(table.Acquire(108), 3);  // the first free slot
}

}  // namespace
