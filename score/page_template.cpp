/*
 * Turns paper sizes, margins and orientation into page templates and picks the template for each
 * page of a part. A template can be filled from defaults, from a row of kTable, from a paper type
 * or from a record, and its sums are done in 64 bits before they are stored. The list holds four
 * fixed templates beside a growing vector of per-page ones, and mode_ decides which of the two
 * GetTemplateForPage consults. NextTemplate walks through the pages with a counter that is not
 * saved. Write and Read mirror each other field by field, so a change to one needs the same change
 * in the other.
 */
#include "score/page_template.h"

#include <algorithm>
#include <limits>

#include "operations/properties.h"
#include "platform/cstring.h"
#include "records/recordstream.h"

namespace {

constexpr UINT kPortraitString = 46005;
constexpr UINT kLandscapeString = 46006;
constexpr UINT kFirstTemplateNameString = 46028;  // + the row's name code 0 to 3

// Lengths are layout units: 75600 x 106920 is 210 x 297 mm. The rows come in groups of four that
// share type and orientation, with name codes 0 to 3 in order; SetDefaultsFromSettings counts on
// that grouping.
struct TableRow {
    std::int32_t width, height, top, bottom, left, right;
    std::uint8_t type, orientation, nameCode;
};

// The default templates: header, centred, left-hand and right-hand page for each paper.
constexpr TableRow kTable[ly::kDefaultTemplateRows] = {
    {75600, 106920, 22860, 6858, 6858, 6858, 1, 0, 0}, {75600, 106920, 6858, 6858, 6858, 6858, 1, 0, 1},
    {75600, 106920, 6858, 6858, 6858, 13716, 1, 0, 2}, {75600, 106920, 6858, 6858, 13716, 6858, 1, 0, 3},
    {77724, 100584, 22860, 6858, 6858, 6858, 0, 0, 0}, {77724, 100584, 6858, 6858, 6858, 6858, 0, 0, 1},
    {77724, 100584, 6858, 6858, 6858, 13716, 0, 0, 2}, {77724, 100584, 6858, 6858, 13716, 6858, 0, 0, 3},
    {77724, 128016, 22860, 6858, 6858, 6858, 2, 0, 0}, {77724, 128016, 6858, 6858, 6858, 6858, 2, 0, 1},
    {77724, 128016, 6858, 6858, 13716, 6858, 2, 0, 2}, {77724, 128016, 6858, 6858, 6858, 13716, 2, 0, 3},
    {106920, 75600, 22860, 6858, 6858, 6858, 1, 1, 0}, {106920, 75600, 6858, 6858, 6858, 6858, 1, 1, 1},
    {106920, 75600, 6858, 6858, 6858, 13716, 1, 1, 2}, {106920, 75600, 6858, 6858, 13716, 6858, 1, 1, 3},
    {100584, 77724, 22860, 6858, 6858, 6858, 0, 1, 0}, {100584, 77724, 6858, 6858, 6858, 6858, 0, 1, 1},
    {100584, 77724, 6858, 6858, 6858, 13716, 0, 1, 2}, {100584, 77724, 6858, 6858, 13716, 6858, 0, 1, 3},
    {128016, 77724, 22860, 6858, 6858, 6858, 2, 1, 0}, {128016, 77724, 6858, 6858, 6858, 6858, 2, 1, 1},
    {128016, 77724, 6858, 6858, 13716, 6858, 2, 1, 2}, {128016, 77724, 6858, 6858, 6858, 13716, 2, 1, 3},
};

// Clamps to the 32-bit range, so that an extreme value from a file ends at the limit instead of
// wrapping to the other sign.
std::int32_t Held(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Without program settings the result is 0, which reads as inches, Letter and portrait for the
// three settings used here.
std::int32_t ProgramSetting(std::int32_t id) {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    return settings ? settings->GetPreferenceInt(id) : 0;
}

bool MetricPageUnits() { return ProgramSetting(ly::kPageUnitsSetting) != 0; }

std::string StringText(UINT id) {
    std::string text;
    ly::LoadString(id, text);
    return text;
}

// Null for custom, unset and unknown types. Callers must test the result, since a std::string may
// not be built from a null pointer.
const char* PaperName(std::uint8_t type) {
    switch (type) {
        case ly::kPaperLetter:
            return "Letter";
        case ly::kPaperA4:
            return "A4";
        case ly::kPaperLegal:
            return "Legal";
        default:
            return nullptr;
    }
}

// An unset or unknown orientation gives an empty text, which Parenthesised then leaves out.
std::string OrientationName(std::uint8_t orientation) {
    if (orientation == ly::kPortrait) return StringText(kPortraitString);
    if (orientation == ly::kLandscape) return StringText(kLandscapeString);
    return {};
}

// " (" + the parts that are present, separated by ", ", + ")"; nothing without parts.
std::string Parenthesised(const std::string& first, const std::string& second) {
    if (first.empty() && second.empty()) return {};
    std::string text = " (" + first;
    // The comma appears only between two parts: "A4" with an empty second part gives " (A4)".
    if (!first.empty() && !second.empty()) text += ", ";
    return text + second + ")";
}

// Whole millimetres are truncated, not rounded: a width of 77724 units is 215.9 mm and prints as
// 215. The flag has no effect in inches, where the same width prints as 8.5.
std::string SizeInUnits(const PageTemplate& t, bool wholeMillimetres) {
    CString text;
    if (MetricPageUnits()) {
        if (wholeMillimetres)
            text.Format("%d x %d mm", t.paperWidth / ly::kUnitsPerMillimetre,
                        t.paperHeight / ly::kUnitsPerMillimetre);
        else
            text.Format("%.1lf x %.1lf mm", t.paperWidth / 360.0, t.paperHeight / 360.0);
    } else {
        text.Format("%.1lf x %.1lf in.", t.paperWidth / 9144.0, t.paperHeight / 9144.0);
    }
    return text.str();
}

}  // namespace

// ---------------------------------------------------------------- template

void PageTemplate::SetDefaults() {
    // The shared helper leaves name and extras alone, so they are cleared separately.
    SetDefaultSizeMargins();
    extraTop = extraBottom = 0;
    name.clear();
}

void PageTemplate::SetDefaultSizeMargins() {
    paperWidth = ly::kLetterWidth;
    paperHeight = ly::kLetterHeight;
    // Half an inch: 9144 / 2. The type set below stays unset although the size is Letter, so a
    // description of this template names no paper.
    topMargin = bottomMargin = leftMargin = rightMargin = 4572;
    paperType = ly::kPaperUnset;
    orientation = ly::kOrientationUnset;
    index = ly::kTemplateOther;
}

void PageTemplate::SetSizeFromUnits(std::int32_t width, std::int32_t height, std::int32_t unitsPerInch) {
    // Units of 0 (a damaged file) would divide by zero: the sizes stay as they are.
    if (unitsPerInch <= 0) return;
    // The product is formed in 64 bits because it passes the 32-bit range from a width of 234852
    // on. For example, 2550 at 300 units per inch gives 2550 * 9144 / 300 = 77724.
    paperWidth = Held(std::int64_t(width) * ly::kUnitsPerInch / unitsPerInch);
    paperHeight = Held(std::int64_t(height) * ly::kUnitsPerInch / unitsPerInch);
}

void PageTemplate::SetPaper(std::uint8_t type, std::uint8_t orient) {
    paperType = type;
    orientation = orient;
    // Letter and Legal have the same width, so only the long side tells them apart. Custom and
    // unset types fall back to the Letter size.
    const std::int32_t shortSide = type == ly::kPaperA4 ? ly::kA4Width : ly::kLetterWidth;
    const std::int32_t longSide = type == ly::kPaperA4      ? ly::kA4Height
                                  : type == ly::kPaperLegal ? ly::kLegalHeight
                                                            : ly::kLetterHeight;
    // With any other orientation the present width and height stay, while the type and orientation
    // stored above have already changed.
    if (orient == ly::kPortrait) {
        paperWidth = shortSide;
        paperHeight = longSide;
    } else if (orient == ly::kLandscape) {
        paperWidth = longSide;
        paperHeight = shortSide;
    }
}

void PageTemplate::SetWidthCentred(std::int32_t width) {
    // The printed width is the old paper less both margins, and what the new paper leaves over is
    // split in half. From 77724 with margins of 4572 to 75600: (75600 + 9144 - 77724) / 2 = 3510.
    // The margins turn negative when the printed area is wider than the new paper.
    const std::int32_t margin =
        Held((std::int64_t(width) + leftMargin + rightMargin - std::int64_t(paperWidth)) / 2);
    leftMargin = rightMargin = margin;
    // Must follow the margin calculation, which needs the old paper width.
    paperWidth = width;
}

void PageTemplate::SetHeightCentred(std::int32_t height) {
    // The same calculation with the vertical values: from 100584 with margins of 4572 to 106920 it
    // gives (106920 + 9144 - 100584) / 2 = 7740.
    const std::int32_t margin =
        Held((std::int64_t(height) + topMargin + bottomMargin - std::int64_t(paperHeight)) / 2);
    topMargin = bottomMargin = margin;
    paperHeight = height;
}

// The extras are not cleared, so a second call adds them again. GetTemplateForPage therefore
// applies them to a copy.
void PageTemplate::ApplyExtras() {
    topMargin = Held(std::int64_t(topMargin) + extraTop);
    bottomMargin = Held(std::int64_t(bottomMargin) + extraBottom);
}

// Index is left out, so a layout still matches its copy in a fixed slot. The name must match
// exactly.
bool PageTemplate::Equals(const PageTemplate& o) const {
    return paperWidth == o.paperWidth && paperHeight == o.paperHeight && topMargin == o.topMargin &&
           bottomMargin == o.bottomMargin && leftMargin == o.leftMargin && rightMargin == o.rightMargin &&
           paperType == o.paperType && orientation == o.orientation && extraTop == o.extraTop &&
           extraBottom == o.extraBottom && name == o.name;
}

void PageTemplate::SetFromTable(int row) {
    // A row outside the table leaves the template as it was.
    if (row < 0 || row >= ly::kDefaultTemplateRows) return;
    const TableRow& r = kTable[row];
    paperWidth = r.width;
    paperHeight = r.height;
    topMargin = r.top;
    bottomMargin = r.bottom;
    leftMargin = r.left;
    rightMargin = r.right;
    paperType = r.type;
    orientation = r.orientation;
    // The name is stored as text, not as a string number, so it stays as loaded at this moment.
    name = StringText(kFirstTemplateNameString + r.nameCode);
}

// A custom paper is described by its size, an unset one by nothing. The text of a custom layout
// depends on the page-unit setting, which matters to a search by display name.
std::string PageTemplate::GetDescription() const {
    std::string paper;
    if (const char* p = PaperName(paperType))
        paper = p;
    else if (paperType == ly::kPaperCustom)
        paper = SizeInUnits(*this, true);
    return name + Parenthesised(paper, OrientationName(orientation));
}

std::string PageTemplate::GetSizeText() const {
    const char* paper = PaperName(paperType);
    // The null name of a custom or unset paper becomes an empty text, which adds nothing to the
    // parentheses.
    return SizeInUnits(*this, false) + Parenthesised(paper ? paper : "", OrientationName(orientation));
}

// The extras stand last because older records end at the index. Negative margins keep their bit
// pattern through the unsigned cast.
void PageTemplate::Write(RecordWriter& w) const {
    w.WriteBE(std::uint32_t(paperWidth), 4);
    w.WriteBE(std::uint32_t(paperHeight), 4);
    w.WriteBE(std::uint32_t(topMargin), 4);
    w.WriteBE(std::uint32_t(bottomMargin), 4);
    w.WriteBE(std::uint32_t(leftMargin), 4);
    w.WriteBE(std::uint32_t(rightMargin), 4);
    w.WriteBE(paperType, 1);
    w.WriteBE(orientation, 1);
    w.WriteStdString(name);
    w.WriteBE(index, 1);
    w.WriteBE(std::uint32_t(extraTop), 4);
    w.WriteBE(std::uint32_t(extraBottom), 4);
}

void PageTemplate::Read(RecordReader& r, bool scoreFile) {
    // The version counts only for score files; for other readers the record always has four-byte
    // margins and both extras.
    const bool old = scoreFile && r.GetHeaderVersion() < PageTemplateList::kFirstVersionWithExtras;
    paperWidth = r.ReadS32();
    paperHeight = r.ReadS32();
    const int marginBytes = old ? 2 : 4;
    topMargin = std::int32_t(r.ReadValue(marginBytes));
    bottomMargin = std::int32_t(r.ReadValue(marginBytes));
    leftMargin = std::int32_t(r.ReadValue(marginBytes));
    rightMargin = std::int32_t(r.ReadValue(marginBytes));
    paperType = r.ReadU8();
    orientation = r.ReadU8();
    r.ReadStdString(name);
    index = r.ReadU8();
    // Returning here keeps whatever extras the object held before, so a caller that wants zeros
    // must read into a fresh template.
    if (old) return;
    extraTop = r.ReadS32();
    extraBottom = r.ReadS32();
}

void PageTemplate::ReadOld(RecordReader& r, std::int32_t& unitsPerInch) {
    std::uint16_t v[11];
    // All eleven values are taken before any check, so the reader stands behind the record even
    // when the resolution is 0. Type, name, index and extras are not touched.
    for (std::uint16_t& value : v) value = r.ReadU16();
    orientation = std::uint8_t(v[1]);
    unitsPerInch = v[3];
    // A resolution of 0 (a damaged file) would divide by zero: the lengths keep their values.
    if (unitsPerInch <= 0) return;
    // No clamp is needed: the largest case, 65535 * 9144 at a resolution of 1, is 599252040 and
    // fits in 32 bits.
    auto length = [&](std::uint16_t value) {
        return std::int32_t(std::int64_t(value) * 9144 / unitsPerInch);
    };
    paperWidth = length(v[5]);
    paperHeight = length(v[6]);
    topMargin = length(v[7]);
    bottomMargin = length(v[8]);
    leftMargin = length(v[9]);
    rightMargin = length(v[10]);
}

// ---------------------------------------------------------------- list

PageTemplateList::PageTemplateList() {
    // Fixed template i always carries index i (the page row breaks of facing layouts need it).
    for (int i = 0; i < 4; ++i) {
        // SetDefaults puts 5 into index, so the stamp has to come after it.
        fixed_[i].SetDefaults();
        fixed_[i].index = std::uint8_t(i);
    }
    SetDefaultsFromSettings();
}

// Resets the mode as well as the fixed templates; the per-page templates and the counter are kept.
void PageTemplateList::SetDefaultsFromSettings() {
    mode_ = ly::kLayoutLooseLeaf;
    paperType_ = ProgramSetting(ly::kDefaultPageTypeSetting);
    orientation_ = ProgramSetting(ly::kDefaultOrientationSetting);
    // First row of the (orientation, type) group of the table.
    static constexpr int kGroup[2][3] = {{4, 0, 8}, {16, 12, 20}};
    // Guards the lookup in kGroup. Settings out of range are still stored in the members, but the
    // fixed templates keep their contents.
    if (orientation_ < 0 || orientation_ > 1 || paperType_ < 0 || paperType_ > 2) return;
    // Portrait A4 gives g = 0 and landscape Letter g = 16. Within a group the table puts the
    // header page first, whereas fixed template 0 is the centred page, hence the crossed offsets
    // below.
    const int g = kGroup[orientation_][paperType_];
    fixed_[ly::kTemplateCentred].SetFromTable(g + 1);
    fixed_[ly::kTemplateHeader].SetFromTable(g);
    fixed_[ly::kTemplateLeft].SetFromTable(g + 2);
    fixed_[ly::kTemplateRight].SetFromTable(g + 3);
}

void PageTemplateList::SetTemplate(int i, const PageTemplate& page) {
    if (i < 0 || i > 3) return;
    fixed_[i] = page;
    fixed_[i].index = std::uint8_t(i);
}

// Clamps where SetTemplate ignores: -1 gives the centred page and 9 the right-hand one.
const PageTemplate& PageTemplateList::GetTemplate(int i) const { return fixed_[std::clamp(i, 0, 3)]; }

// A negative page counts as page 0. Facing pages start on the left (0 left, 1 right); with a
// header page the parity shifts by one (0 header, 1 left, 2 right).
int PageTemplateList::FixedTemplateForPage(std::int32_t mode, int n) {
    n = std::max(n, 0);
    switch (mode) {
        case ly::kLayoutLooseLeafHeader:
            return n == 0 ? ly::kTemplateHeader : ly::kTemplateCentred;
        case ly::kLayoutFacing:
            return n % 2 == 0 ? ly::kTemplateLeft : ly::kTemplateRight;
        case ly::kLayoutFacingHeader:
            if (n == 0) return ly::kTemplateHeader;
            return n % 2 == 1 ? ly::kTemplateLeft : ly::kTemplateRight;
        default:
            return ly::kTemplateCentred;
    }
}

PageTemplate PageTemplateList::NextTemplate() { return GetTemplateForPage(counter_++); }

// Returned by value because the centred mode builds a template that is stored nowhere.
PageTemplate PageTemplateList::GetTemplateForPage(int n) const {
    n = std::max(n, 0);
    const int count = int(pages_.size());
    switch (mode_) {
        case ly::kLayoutFromRecognition:
            // Without per-page templates (a damaged or hand-made file) the mode has nothing to
            // index: the default template, as for an unknown mode.
            if (count > 0) return pages_[std::size_t(std::min(n, count - 1))];
            break;
        case ly::kLayoutLooseLeaf:
        case ly::kLayoutLooseLeafHeader:
        case ly::kLayoutFacing:
        case ly::kLayoutFacingHeader:
            return fixed_[FixedTemplateForPage(mode_, n)];
        case ly::kLayoutCentredOnPaper:
            if (count > 0) {
                // Pages beyond the last entry reuse it. Working on a copy keeps the stored
                // template as it was recognised.
                PageTemplate t = pages_[std::size_t(std::min(n, count - 1))];
                const std::int32_t shortSide = paperType_ == ly::kPaperA4 ? ly::kA4Width : ly::kLetterWidth;
                const std::int32_t longSide = paperType_ == ly::kPaperA4      ? ly::kA4Height
                                              : paperType_ == ly::kPaperLegal ? ly::kLegalHeight
                                                                              : ly::kLetterHeight;
                if (orientation_ == ly::kLandscape) {
                    t.SetHeightCentred(shortSide);
                    t.SetWidthCentred(longSide);
                } else {
                    t.SetWidthCentred(shortSide);
                    t.SetHeightCentred(longSide);
                }
                // SetPaper must come after the centring, which works out the printed area from the
                // old paper size. The extras come last, since centring afterwards would share them
                // between top and bottom.
                t.SetPaper(std::uint8_t(paperType_), std::uint8_t(orientation_));
                t.ApplyExtras();
                return t;
            }
            break;
        default:
            break;
    }
    PageTemplate t;
    t.SetDefaults();
    return t;
}

void PageTemplateList::AddRecognizedPage(const PageTemplate& page) {
    PageTemplate copy = page;
    CString name;
    name.Format("Recognized page %i", int(pages_.size()) + 1);
    copy.name = name.str();
    pages_.push_back(std::move(copy));
}

void PageTemplateList::EnsurePageEntries(int n) {
    // An empty list stays empty, as there is no entry to copy. With two entries and n = 4, three
    // copies are added, and they carry the extras of the last entry too.
    if (pages_.empty() || n < 0) return;
    while (int(pages_.size()) <= n) pages_.push_back(PageTemplate(pages_.back()));
}

void PageTemplateList::AddExtraTop(int n, std::int32_t d) {
    // Repeats the test in EnsurePageEntries, which would leave no entry n to index. The distance
    // adds up over repeated calls.
    if (pages_.empty() || n < 0) return;
    EnsurePageEntries(n);
    pages_[std::size_t(n)].extraTop += d;
}

void PageTemplateList::AddExtraBottom(int n, std::int32_t d) {
    if (pages_.empty() || n < 0) return;
    EnsurePageEntries(n);
    pages_[std::size_t(n)].extraBottom += d;
}

// The argument must not be this list's own vector, because insert may not take its range from the
// container it grows.
void PageTemplateList::AppendAll(const std::vector<PageTemplate>& pages) {
    pages_.insert(pages_.end(), pages.begin(), pages.end());
}

void PageTemplateList::ResizePages(int n) {
    n = std::max(n, 0);
    if (int(pages_.size()) > n) {
        pages_.resize(std::size_t(n));
        return;
    }
    PageTemplate fresh;
    fresh.SetDefaults();
    pages_.resize(std::size_t(n), fresh);
}

// The counter is not stored. Mode, type and orientation take two bytes each.
void PageTemplateList::Write(RecordWriter& w) const {
    w.WriteBE(std::uint32_t(mode_), 2);
    w.WriteBE(std::uint32_t(paperType_), 2);
    w.WriteBE(std::uint32_t(orientation_), 2);
    for (const PageTemplate& t : fixed_) t.Write(w);
    w.WriteBE(std::uint32_t(pages_.size()), 4);
    for (const PageTemplate& t : pages_) t.Write(w);
}

void PageTemplateList::Read(RecordReader& r) {
    mode_ = r.ReadU16();
    paperType_ = r.ReadU16();
    orientation_ = r.ReadU16();
    for (int i = 0; i < 4; ++i) {
        fixed_[i].Read(r, true);
        // The stamp overrides the index held in the file, so that slot and index agree.
        fixed_[i].index = std::uint8_t(i);
    }
    const std::uint32_t count = r.ReadU32();
    // Each template record takes at least 21 bytes: a count beyond what the record holds is
    // damage, not a reason to allocate gigabytes.
    constexpr std::uint32_t kSmallestTemplate = 21;
    // The fields other than the name take 19 bytes in the oldest form, which leaves two for an
    // empty name. With 100 bytes remaining at most 4 templates are accepted, and a negative
    // remainder counts as 0.
    if (count > std::uint32_t(std::max(r.Remaining(), 0)) / kSmallestTemplate) {
        pages_.clear();
        r.SetError();
        return;
    }
    // Fresh templates, not resized old ones, so that the extras are 0 when the records carry none.
    pages_.assign(count, PageTemplate());
    for (PageTemplate& t : pages_) t.Read(r, true);
}
