#pragma once
// Page templates: the paper size, orientation and margins of a page, and each part's list of
// templates with the page-layout mode that picks one for every page of the part.
//
// Lengths are layout units: 9144 per inch, 360 per millimetre.
#include <cstdint>
#include <string>
#include <vector>

class RecordReader;
class RecordWriter;

namespace ly {

inline constexpr std::int32_t kUnitsPerInch = 9144;
inline constexpr std::int32_t kUnitsPerMillimetre = 360;

enum PaperType : std::uint8_t {
    kPaperLetter = 0,
    kPaperA4 = 1,
    kPaperLegal = 2,
    kPaperCustom = 3,
    kPaperUnset = 4,
};

enum PaperOrientation : std::uint8_t {
    kPortrait = 0,
    kLandscape = 1,
    kOrientationUnset = 2,
};

// How a part's pages take their templates.
enum PageLayoutMode : std::int32_t {
    kLayoutFromRecognition = 0,  // the page's own per-page template
    kLayoutLooseLeaf = 1,        // the centred page for every page
    kLayoutLooseLeafHeader = 2,  // the header page first, then the centred page
    kLayoutFacing = 3,           // left-hand and right-hand pages in turn
    kLayoutFacingHeader = 4,     // the header page, then left-hand and right-hand pages
    kLayoutCentredOnPaper = 5,   // per-page templates centred on the document's paper
};

// Indexes of the four fixed templates of a list; every other template has index 5.
enum FixedTemplate : std::uint8_t {
    kTemplateCentred = 0,
    kTemplateHeader = 1,
    kTemplateLeft = 2,
    kTemplateRight = 3,
    kTemplateOther = 5,
};

// Program settings read here.
inline constexpr std::int32_t kPageUnitsSetting = 48;        // 0 inches, 1 cm
inline constexpr std::int32_t kDefaultPageTypeSetting = 50;  // 0 Letter, 1 A4, 2 Legal
inline constexpr std::int32_t kDefaultOrientationSetting = 51;

// Paper sizes.
inline constexpr std::int32_t kLetterWidth = 77724, kLetterHeight = 100584;
inline constexpr std::int32_t kA4Width = 75600, kA4Height = 106920;
inline constexpr std::int32_t kLegalWidth = 77724, kLegalHeight = 128016;

// Rows of the table of default templates.
inline constexpr int kDefaultTemplateRows = 24;

}  // namespace ly

class PageTemplate {
public:
    std::int32_t paperWidth = ly::kLetterWidth;
    std::int32_t paperHeight = ly::kLetterHeight;
    std::int32_t topMargin = 4572;
    std::int32_t bottomMargin = 4572;
    std::int32_t leftMargin = 4572;
    std::int32_t rightMargin = 4572;
    // Added to the top and bottom margins when a per-page template is centred on the paper.
    std::int32_t extraTop = 0;
    std::int32_t extraBottom = 0;
    std::uint8_t paperType = ly::kPaperUnset;
    std::uint8_t orientation = ly::kOrientationUnset;
    std::string name;
    std::uint8_t index = ly::kTemplateOther;

    // US Letter with half-inch margins, no extras, type and orientation unset, no name, index 5.
    void SetDefaults();
    // The same sizes, margins, type, orientation and index; name and extras are kept.
    void SetDefaultSizeMargins();
    // Width and height from lengths in UNITSPERINCH (truncated); nothing when the units are not
    // positive.
    void SetSizeFromUnits(std::int32_t width, std::int32_t height, std::int32_t unitsPerInch);
    // The paper's width and height.
    void GetSize(std::int32_t& width, std::int32_t& height) const {
        width = paperWidth;
        height = paperHeight;
    }
    // Stores type and orientation; portrait and landscape also set the paper size of the type.
    void SetPaper(std::uint8_t type, std::uint8_t orientation);
    // A new paper width (height) with the printed area kept and centred.
    void SetWidthCentred(std::int32_t width);
    void SetHeightCentred(std::int32_t height);
    void ApplyExtras();
    bool Equals(const PageTemplate& other) const;
    // Sizes, margins, type, orientation and name of default-table ROW; extras and index stay.
    void SetFromTable(int row);

    // The name followed by the paper and orientation in parentheses.
    std::string GetDescription() const;
    // The size in the program's page units, then the paper and orientation in parentheses.
    std::string GetSizeText() const;

    void Write(RecordWriter& writer) const;
    // With SCOREFILE set, a file below version 518 has two-byte margins and no extras.
    void Read(RecordReader& reader, bool scoreFile);
    // The template of files below version 512: eleven 16-bit values. UNITSPERINCH receives the
    // resolution the lengths were stored in.
    void ReadOld(RecordReader& reader, std::int32_t& unitsPerInch);
};

class PageTemplateList {
public:
    static constexpr std::uint16_t kFirstVersionWithExtras = 518;

    // Four fixed templates from the program's default page type and orientation, no per-page
    // templates, "Loose Leaf".
    PageTemplateList();

    void SetDefaultsFromSettings();

    // Copies TEMPLATE into fixed template I (0 to 3) and stamps its index with I.
    void SetTemplate(int i, const PageTemplate& page);
    const PageTemplate& GetTemplate(int i) const;

    void ResetCounter() { counter_ = 0; }
    // The template of the page at the counter; the counter moves on.
    PageTemplate NextTemplate();
    // The template for 0-based page number N under the layout mode.
    PageTemplate GetTemplateForPage(int n) const;
    // The fixed template (0 to 3) that page N takes under one of the modes of fixed templates
    // (loose leaf, with header, facing, facing with header); the centred one otherwise.
    static int FixedTemplateForPage(std::int32_t mode, int n);

    // Appends a copy named "Recognized page %i" (the number of per-page templates after it).
    void AddRecognizedPage(const PageTemplate& page);
    // Grows the per-page vector with copies of its last entry until entry N exists.
    void EnsurePageEntries(int n);
    void AddExtraTop(int n, std::int32_t d);
    void AddExtraBottom(int n, std::int32_t d);
    void AppendAll(const std::vector<PageTemplate>& pages);
    // Truncates or extends (with defaults) the per-page vector to N entries.
    void ResizePages(int n);

    // The page-layout block of the part record.
    void Write(RecordWriter& writer) const;
    void Read(RecordReader& reader);

    std::int32_t GetLayoutMode() const { return mode_; }
    void SetLayoutMode(std::int32_t mode) { mode_ = mode; }
    std::int32_t GetPaperType() const { return paperType_; }
    std::int32_t GetOrientation() const { return orientation_; }
    void SetPaper(std::int32_t type, std::int32_t orientation) {
        paperType_ = type;
        orientation_ = orientation;
    }
    int GetCounter() const { return counter_; }
    const std::vector<PageTemplate>& GetPages() const { return pages_; }
    std::vector<PageTemplate>& GetPages() { return pages_; }

private:
    std::vector<PageTemplate> pages_;
    PageTemplate fixed_[4];
    int counter_ = 0;
    std::int32_t mode_ = ly::kLayoutLooseLeaf;
    std::int32_t paperType_ = ly::kPaperUnset;
    std::int32_t orientation_ = ly::kOrientationUnset;
};
