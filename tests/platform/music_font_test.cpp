// The music font Tessel11: every character code the score draws has its glyph, with stable
// metrics, a clean name table, and a sheet of all codes for people to look at.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

const char* const kFontPath = "fonts/Tessel11.ttf";
const char* const kTablePath = "fonts/tessel11-codes.tsv";

struct CodeRow {
    int code;
    std::string glyph;
    std::string recipe;
    std::string symbol;
};

std::vector<CodeRow> ReadTable() {
    std::vector<CodeRow> rows;
    std::ifstream in(kTablePath);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string code, glyph, recipe, symbol;
        std::getline(fields, code, '\t');
        std::getline(fields, glyph, '\t');
        std::getline(fields, recipe, '\t');
        std::getline(fields, symbol, '\t');
        rows.push_back({std::stoi(code, nullptr, 16), glyph, recipe, symbol});
    }
    return rows;
}

// Windows-1252 for 0x80..0x9F; 0 where the code page leaves the byte undefined.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t Cp1252(int code) {
    if (code >= 0x80 && code <= 0x9F) return kCp1252High[code - 0x80];
    return static_cast<char16_t>(code);
}

// The private-use form of a byte, as symbol fonts map it.
char16_t Pua(int code) { return static_cast<char16_t>(0xF000 + code); }

class MusicFont : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(FT_Init_FreeType(&lib_), 0);
        ASSERT_EQ(FT_New_Face(lib_, kFontPath, 0, &face_), 0) << "cannot open " << kFontPath;
    }
    void TearDown() override {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    FT_UInt Index(int codepoint) const { return FT_Get_Char_Index(face_, codepoint); }

    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

TEST_F(MusicFont, FamilyScaleAndCellMetrics) {
    EXPECT_STREQ(face_->family_name, "Tessel11");
    EXPECT_TRUE(FT_IS_SFNT(face_));
    EXPECT_EQ(face_->units_per_EM, 1000);
    // Cell = ascent + descent = 1.6 em, so a cell height of 6.4 staff spaces gives em = 4 spaces.
    EXPECT_EQ(face_->ascender, 1000);
    EXPECT_EQ(face_->descender, -600);
    EXPECT_EQ(face_->height, 1600);
}

TEST_F(MusicFont, NameTableKeepsLicenceAndAvoidsReservedNames) {
    bool copyright = false, licence = false;
    FT_UInt n = FT_Get_Sfnt_Name_Count(face_);
    ASSERT_GT(n, 0u);
    for (FT_UInt i = 0; i < n; ++i) {
        FT_SfntName name;
        ASSERT_EQ(FT_Get_Sfnt_Name(face_, i, &name), 0);
        std::string text;  // UTF-16BE or 8-bit; keep the ASCII bytes
        for (FT_UInt k = 0; k < name.string_len; ++k)
            if (name.string[k] >= 0x20 && name.string[k] < 0x7F)
                text += static_cast<char>(std::tolower(name.string[k]));
        EXPECT_EQ(text.find("emmentaler"), std::string::npos) << "name id " << name.name_id;
        EXPECT_EQ(text.find("feta"), std::string::npos) << "name id " << name.name_id;
        if (name.name_id == TT_NAME_ID_COPYRIGHT && text.find("lilypond authors") != std::string::npos)
            copyright = true;
        if (name.name_id == TT_NAME_ID_LICENSE && text.find("open font license") != std::string::npos)
            licence = true;
    }
    EXPECT_TRUE(copyright);
    EXPECT_TRUE(licence);
}

// Every character code the score draws: the glyph table (digits, heads, flags, clefs,
// accidentals, time symbols, rests, dot, articulations, ornaments, fermatas, trill signs,
// tremolo strokes, grace notes, multi-measure rest, bracket ends, waves, small accidentals,
// rehearsal marks, pedal marks, coda, repeat-last-measure sign, percussion clef, turn,
// bows, breath mark, grace flags, head shapes), the metronome notes, the thumbnail's
// octave mark and the space.
const std::vector<int>& DrawnCodes() {
    static const std::vector<int> codes = [] {
        std::vector<int> c;
        for (int k = '0'; k <= '9'; ++k) c.push_back(k);
        for (char k : std::string("EDOMFGHIJTUVWXopqlmnrstuvjkbacdefghiBPQRSwx~|z[:;{$%^KY}y!`>@. "))
            c.push_back(static_cast<unsigned char>(k));
        for (int k = 0x81; k <= 0x8B; ++k) c.push_back(k);
        for (int k = 0x8F; k <= 0x92; ++k) c.push_back(k);
        for (int k = 0x9B; k <= 0x9E; ++k) c.push_back(k);
        for (int k = 0xA0; k <= 0xAE; ++k) c.push_back(k);
        for (int k = 0xB1; k <= 0xB7; ++k) c.push_back(k);
        for (int k = 0xBA; k <= 0xC8; ++k) c.push_back(k);
        return c;
    }();
    return codes;
}

TEST_F(MusicFont, TableListsEveryDrawnCodeOnce) {
    std::vector<CodeRow> rows = ReadTable();
    std::set<int> inTable;
    for (const CodeRow& r : rows) EXPECT_TRUE(inTable.insert(r.code).second) << "twice: " << r.code;
    for (int code : DrawnCodes()) EXPECT_TRUE(inTable.count(code)) << "missing code 0x" << std::hex << code;
    EXPECT_EQ(rows.size(), DrawnCodes().size());
}

TEST_F(MusicFont, EveryCodeHasItsNamedNonEmptyGlyphUnderBothCodePages) {
    std::vector<CodeRow> rows = ReadTable();
    ASSERT_FALSE(rows.empty());
    for (const CodeRow& r : rows) {
        SCOPED_TRACE(r.glyph);
        FT_UInt gi = Index(r.code);
        ASSERT_NE(gi, 0u) << "no glyph for code 0x" << std::hex << r.code;
        if (char16_t w = Cp1252(r.code)) {
            EXPECT_EQ(Index(w), gi);
        }
        EXPECT_EQ(Index(Pua(r.code)), gi);
        char name[64] = {};
        ASSERT_EQ(FT_Get_Glyph_Name(face_, gi, name, sizeof name), 0);
        EXPECT_EQ(r.glyph, name);
        ASSERT_EQ(FT_Load_Glyph(face_, gi, FT_LOAD_NO_SCALE), 0);
        EXPECT_GT(face_->glyph->metrics.horiAdvance, 0);
        if (r.recipe == "space") continue;
        EXPECT_GT(face_->glyph->outline.n_contours, 0);
        EXPECT_GT(face_->glyph->metrics.width, 0);
        EXPECT_GT(face_->glyph->metrics.height, 0);
    }
}

TEST_F(MusicFont, CodesOutsideTheTableHaveNoGlyph) {
    for (int code : {0x22, 0x23, 0x26, 0x43, 0x80, 0x93, 0x9A, 0xAF, 0xB0, 0xC9, 0xE0})
        EXPECT_EQ(Index(code), 0u) << std::hex << code;
}

// Font units; 1000 per em, a staff space is 250.
struct Box {
    int code;
    int advance, xMin, yMin, xMax, yMax;
};

class MusicFontMetrics : public MusicFont, public ::testing::WithParamInterface<Box> {};

TEST_P(MusicFontMetrics, AdvanceAndBlackBox) {
    const Box& e = GetParam();
    FT_UInt gi = Index(e.code);
    ASSERT_NE(gi, 0u);
    ASSERT_EQ(FT_Load_Glyph(face_, gi, FT_LOAD_NO_SCALE), 0);
    const FT_Glyph_Metrics& m = face_->glyph->metrics;
    const int tol = 6;
    EXPECT_NEAR(m.horiAdvance, e.advance, tol);
    EXPECT_NEAR(m.horiBearingX, e.xMin, tol);
    EXPECT_NEAR(m.horiBearingX + m.width, e.xMax, tol);
    EXPECT_NEAR(m.horiBearingY, e.yMax, tol);
    EXPECT_NEAR(m.horiBearingY - m.height, e.yMin, tol);
}

INSTANTIATE_TEST_SUITE_P(
    KeyGlyphs, MusicFontMetrics,
    ::testing::Values(
        // black head: one staff space high, centred half a space above the baseline, stem edges
        // at 0 and the advance
        Box{'M', 326, 0, -11, 326, 261}, Box{'O', 344, 0, -11, 344, 261}, Box{'D', 491, 0, -11, 491, 261},
        // G clef: origin on the G line
        Box{'o', 643, 0, -635, 643, 1195},
        // sharp centred on the baseline, no side bearings
        Box{'r', 275, 0, -375, 275, 375},
        // time digit: two spaces tall on the baseline
        Box{'4', 400, -2, 0, 400, 501},
        // one flag, stem up: stem end 3 spaces above the baseline
        Box{'F', 223, 0, -2, 223, 750},
        // one flag, stem down: stem end 0.6 space above the baseline
        Box{'T', 283, 0, 150, 283, 849},
        // quarter rest around the middle line 1.5 spaces above the baseline
        Box{'d', 266, 0, 54, 266, 771},
        // common time centred one space above the baseline
        Box{'j', 433, 0, -13, 433, 512},
        // fermata above stands on the baseline; below hangs from one space
        Box{'|', 664, 0, -19, 664, 363}, Box{'z', 664, 0, -132, 664, 250}));

// Renders one code alone; returns the number of inked pixels.
int InkOf(const QFont& font, char16_t ch) {
    QImage img(160, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(40, 110), QString(QChar(ch)));
    }
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) ++ink;
    return ink;
}

TEST(MusicFontSheet, QtDrawsEveryCodeAndWritesASheet) {
    int id = QFontDatabase::addApplicationFont(kFontPath);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(QFontDatabase::applicationFontFamilies(id).contains("Tessel11"));
    std::vector<CodeRow> rows = ReadTable();
    ASSERT_FALSE(rows.empty());

    const int space = 16;  // staff space in pixels: em = 4 spaces
    QFont music("Tessel11");
    music.setPixelSize(4 * space);
    QFont label("DejaVu Sans");
    label.setPixelSize(11);

    for (const CodeRow& r : rows) {
        if (r.recipe == "space") continue;
        SCOPED_TRACE(r.glyph);
        EXPECT_GT(InkOf(music, Pua(r.code)), 10);
        // Qt's text layout drops U+00AD (soft hyphen): byte 0xAD is drawn through U+F0AD only.
        if (r.code != 0xAD) {
            EXPECT_GT(InkOf(music, static_cast<char16_t>(r.code)), 10);
        }
        if (char16_t w = Cp1252(r.code); w && w != r.code) {
            EXPECT_GT(InkOf(music, w), 10);
        }
    }

    // A grid: code and name on top, a five-line staff whose second line is the baseline
    // (red tick at the origin), the glyph drawn at the origin.
    const int cols = 12, cellW = 150, cellH = 190;
    const int rowsN = static_cast<int>((rows.size() + cols - 1) / cols);
    QImage sheet(cols * cellW, rowsN * cellH, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < rows.size(); ++i) {
        const CodeRow& r = rows[i];
        int x0 = static_cast<int>(i % cols) * cellW, y0 = static_cast<int>(i / cols) * cellH;
        p.setPen(QColor(200, 200, 200));
        p.drawRect(x0, y0, cellW - 1, cellH - 1);
        int base = y0 + 120, ox = x0 + 40;
        for (int k = -3; k <= 1; ++k) p.drawLine(x0 + 4, base + k * space, x0 + cellW - 5, base + k * space);
        p.setPen(Qt::red);
        p.drawLine(ox - 6, base, ox, base);
        p.drawLine(ox, base, ox, base + 6);
        p.setPen(Qt::black);
        p.setFont(label);
        p.drawText(x0 + 4, y0 + 13, QString::asprintf("0x%02X %c", r.code, r.code < 0x7F ? r.code : ' '));
        p.drawText(x0 + 4, y0 + 26, QString::fromStdString(r.glyph));
        p.setFont(music);
        p.drawText(QPointF(ox, base), QString(QChar(Pua(r.code))));
    }
    p.end();
    std::string out = (lytest::OutputDir() / "tessel11-codes.png").string();
    EXPECT_TRUE(sheet.save(QString::fromStdString(out)));
}

}  // namespace

namespace {

// Draws codes on a staff as the score's glyph operations place them (text alignment and y
// offsets), and reports where the ink landed, so the font's origins can be checked.
class StaffSketch {
public:
    enum H { Left, Centre, Right };
    enum V { Baseline, Top, Bottom };

    StaffSketch(QPainter& p, const QFont& font, int space, int bottomLine)
        : p_(p), font_(font), metrics_(font), s_(space), bottom_(bottomLine) {}

    int s() const { return s_; }
    // y of the line or space k steps above the bottom line.
    int StepY(int k) const { return bottom_ - k * s_ / 2; }

    void Staff(int x0, int x1) {
        p_.setPen(QColor(150, 150, 150));
        for (int k = 0; k <= 8; k += 2) p_.drawLine(x0, StepY(k), x1, StepY(k));
    }

    QRectF Draw(int code, double x, double y, H h, V v) {
        QString text(QChar(Pua(code)));
        double w = metrics_.horizontalAdvance(text);
        if (h == Centre) x -= w / 2;
        if (h == Right) x -= w;
        if (v == Top) y += metrics_.ascent();
        if (v == Bottom) y -= metrics_.descent();
        QPainterPath path;
        path.addText(QPointF(x, y), font_, text);
        p_.setPen(Qt::NoPen);
        p_.setBrush(Qt::black);
        p_.drawPath(path);
        return path.boundingRect();
    }

    void Stem(double x, double yFrom, double yTo, double width) {
        p_.fillRect(QRectF(x, std::min(yFrom, yTo), width, std::abs(yTo - yFrom)), Qt::black);
    }

private:
    QPainter& p_;
    QFont font_;
    QFontMetricsF metrics_;
    int s_;
    int bottom_;
};

TEST(MusicFontSheet, GlyphsLandWhereTheDrawingCodePutsThem) {
    ASSERT_GE(QFontDatabase::addApplicationFont(kFontPath), 0);
    const int s = 20;
    QFont music("Tessel11");
    music.setPixelSize(4 * s);
    QFontMetricsF fm(music);
    // Cell height 6.4 spaces: ascent 4, descent 2.4.
    EXPECT_NEAR(fm.ascent(), 4 * s, 0.5);
    EXPECT_NEAR(fm.descent(), 2.4 * s, 0.5);

    QImage img(1200, 260, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    StaffSketch st(p, music, s, 170);
    st.Staff(10, 1190);
    const double tol = 1.5;
    auto centreY = [](const QRectF& r) { return (r.top() + r.bottom()) / 2; };
    using S = StaffSketch;

    // Clef on the G line, time signature 4/4.
    QRectF clef = st.Draw('o', 20 + s, st.StepY(2), S::Left, S::Baseline);
    EXPECT_LT(clef.top(), st.StepY(8) - s);
    EXPECT_GT(clef.bottom(), st.StepY(0) + s);
    QRectF num = st.Draw('4', 110, st.StepY(4), S::Centre, S::Baseline);
    QRectF den = st.Draw('4', 110, st.StepY(4) + 2 * s, S::Centre, S::Baseline);
    EXPECT_NEAR(num.bottom(), st.StepY(4), tol);
    EXPECT_NEAR(num.top(), st.StepY(8), tol);
    EXPECT_NEAR(den.bottom(), st.StepY(0), tol);

    // Quarter note in the first space, stem up on the right, one flag at the stem end.
    const int lw = 2;
    int stemX = 170, tip = st.StepY(1) - 7 * s / 2;
    QRectF head = st.Draw('M', stemX + lw, st.StepY(1) + (s + 1) / 2 + 1, S::Right, S::Baseline);
    EXPECT_NEAR(centreY(head), st.StepY(1), 2.0);
    EXPECT_NEAR(head.height(), s, 2.0);
    EXPECT_NEAR(head.right(), stemX + lw, tol);
    st.Stem(stemX, st.StepY(1), tip, lw);
    QRectF flagUp = st.Draw('F', stemX, tip + 3 * s, S::Left, S::Baseline);
    EXPECT_NEAR(flagUp.top(), tip, tol);
    EXPECT_NEAR(flagUp.left(), stemX, tol);

    // Eighth note on the top line, stem down on the left, flag aligned by the cell bottom.
    stemX = 230;
    tip = st.StepY(8) + 7 * s / 2;
    QRectF head2 = st.Draw('M', stemX, st.StepY(8) + (s + 1) / 2 + 1, S::Left, S::Baseline);
    EXPECT_NEAR(centreY(head2), st.StepY(8), 2.0);
    st.Stem(stemX, st.StepY(8), tip, lw);
    QRectF flagDown = st.Draw('T', stemX, tip + 3 * s, S::Left, S::Bottom);
    EXPECT_NEAR(flagDown.bottom(), tip, tol);

    // Three tremolo strokes on an up stem (top-aligned) and a down stem (bottom-aligned):
    // the stroke nearest the stem end keeps the same distance from it.
    stemX = 290;
    tip = st.StepY(2) - 7 * s / 2;
    st.Draw('M', stemX + lw, st.StepY(2) + (s + 1) / 2 + 1, S::Right, S::Baseline);
    st.Stem(stemX, st.StepY(2), tip, lw);
    QRectF tremUp = st.Draw(0x91, stemX, tip - (s / 2) * (5 - 3) - s, S::Centre, S::Top);
    stemX = 340;
    int tipDown = st.StepY(7) + 7 * s / 2;
    st.Draw('M', stemX, st.StepY(7) + (s + 1) / 2 + 1, S::Left, S::Baseline);
    st.Stem(stemX, st.StepY(7), tipDown, lw);
    QRectF tremDown = st.Draw(0x91, stemX, tipDown + s / 2 + 2 * s, S::Centre, S::Bottom);
    EXPECT_GT(tremUp.top(), tip);
    EXPECT_LT(tremDown.bottom(), tipDown);
    EXPECT_NEAR(tremUp.top() - tip, tipDown - tremDown.bottom(), tol);

    // Accidental and dot centred on their step; whole rest hangs from the fourth line;
    // quarter rest around the middle line; common time centred on the middle line.
    QRectF sharp = st.Draw('r', 420, st.StepY(3), S::Right, S::Baseline);
    EXPECT_NEAR(centreY(sharp), st.StepY(3), tol);
    EXPECT_NEAR(sharp.right(), 420, tol);
    st.Draw('M', 425, st.StepY(3) + (s + 1) / 2 + 1, S::Left, S::Baseline);
    QRectF dot = st.Draw('B', 465, st.StepY(3) + s / 3, S::Centre, S::Baseline);
    EXPECT_NEAR(centreY(dot), st.StepY(3), tol);
    QRectF whole = st.Draw('a', 500, st.StepY(4) - s, S::Left, S::Baseline);
    EXPECT_NEAR(whole.top(), st.StepY(6), tol);
    QRectF quarter = st.Draw('d', 550, st.StepY(4) + s + s / 2, S::Left, S::Baseline);
    EXPECT_NEAR(centreY(quarter), st.StepY(4), s / 2.0);
    st.Draw('e', 590, st.StepY(4) + s, S::Left, S::Baseline);
    st.Draw('f', 630, st.StepY(4) + s + s / 2, S::Left, S::Baseline);
    st.Draw('i', 670, st.StepY(4) + 2 * s, S::Left, S::Baseline);
    QRectF common = st.Draw('j', 740, st.StepY(4) + s, S::Centre, S::Baseline);
    EXPECT_NEAR(centreY(common), st.StepY(4), tol);

    // Whole and breve heads: the breve a quarter space lower gives the same centre.
    QRectF wholeHead = st.Draw('D', 790 - s / 4, st.StepY(5) + (s + 1) / 2 + 1, S::Left, S::Baseline);
    QRectF breve =
        st.Draw('E', 840 - s / 4, st.StepY(5) + (s + 1) / 2 + 1 + (s + 2) / 4, S::Left, S::Baseline);
    EXPECT_NEAR(centreY(wholeHead), centreY(breve), tol);

    // Trill sign and a wave line above the staff; an arpeggio of stacked waves.
    int y = st.StepY(12);
    st.Draw(0x9C, 900, y + s / 2, S::Left, S::Baseline);
    QString wave(6, QChar(Pua('^')));
    p.setFont(music);
    p.setPen(Qt::black);
    p.drawText(QPointF(900 + 2 * s, y), wave);
    QRectF arp = QFontMetricsF(music).tightBoundingRect(QString(QChar(Pua('`'))));
    int top = st.StepY(8), bottom = st.StepY(0);
    double H = arp.height(), f = (H - std::fmod(bottom - top, H)) / 2;
    for (double g = bottom; g >= top - f; g -= H) st.Draw('`', 1100, g + f, S::Right, S::Baseline);
    st.Draw('M', 1105, st.StepY(0) + (s + 1) / 2 + 1, S::Left, S::Baseline);
    st.Draw('M', 1105, st.StepY(8) + (s + 1) / 2 + 1, S::Left, S::Baseline);
    p.end();
    std::string out = (lytest::OutputDir() / "tessel11-on-staff.png").string();
    EXPECT_TRUE(img.save(QString::fromStdString(out)));
}

}  // namespace
