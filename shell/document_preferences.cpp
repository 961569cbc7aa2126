#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "operations/properties.h"
#include "platform/app_utils.h"
#include "platform/cstring.h"
#include "platform/stringtable.h"
#include "shell/lyrano_doc.h"
#include "shell/startup_hooks.h"

namespace {

// The document's settings live in its score file, never in the profile.
constexpr bool kInFileOnly = false;

// Control rectangles are in pixels inside their page's box, as in the Program Preferences: a
// check box is 16 high, a button, an edit box and a closed drop-down list 22; rows of lists
// follow each other by kLineRow, rows of check boxes by kRow.
constexpr int kPageWidth = 500;
constexpr int kWidth = 470;
constexpr int kRow = 20;
constexpr int kLineRow = 26;
constexpr int kListDrop = 120;  // the open list below a drop-down
constexpr int kLabelWidth = 170;
constexpr int kListRight = 400;
// A page's box holds its caption above its controls and a margin below them; the five pages of
// the Systems group then fit above the dialog's buttons.
constexpr int kPageTop = 20;
constexpr int kPageBottom = 10;
constexpr int kPageGap = 8;

constexpr unsigned kIdsDocumentPreferences = 54016;
constexpr std::uint32_t kCommandTextStyles = 33212;

// Pages of a group stacked from the top of the page area, each as high as its controls need.
class PageStack {
public:
    explicit PageStack(IPropertiesOwner& o) : o_(o) {}
    // A page of CONTENT pixels of controls.
    void Page(unsigned caption, int content) {
        const int bottom = top_ + kPageTop + content + kPageBottom;
        o_.AddPage(caption, 0, top_, kPageWidth, bottom);
        top_ = bottom + kPageGap;
    }

private:
    IPropertiesOwner& o_;
    int top_ = 0;
};

// The height of N rows of drop-down lists or edit boxes.
constexpr int ListRows(int n) { return (n - 1) * kLineRow + 22; }

void CheckItem(IPropertiesOwner& o, int id, bool def, unsigned caption, int y) {
    o.AddBoolItem(id, kInFileOnly, def);
    o.AddCheckControl(caption, 0, y, kWidth, y + 16, kPropertyRoleMain);
}

// A row's caption, left of its control.
void Label(IPropertiesOwner& o, unsigned label, int y) {
    o.AddStaticControl(label, 0, y + 4, kLabelWidth, y + 20, 0);
}

// An int item with its caption and a drop-down list: of string ids, or of texts.
void ListItem(IPropertiesOwner& o, int id, int def, unsigned label, const std::vector<unsigned>& entries,
              int y) {
    o.AddIntItem(id, kInFileOnly, def);
    Label(o, label, y);
    o.AddComboControl(entries, kLabelWidth + 10, y, kListRight, y + kListDrop, kPropertyRoleMain);
}

void TextListItem(IPropertiesOwner& o, int id, int def, unsigned label,
                  const std::vector<std::string>& entries, int y) {
    o.AddIntItem(id, kInFileOnly, def);
    Label(o, label, y);
    o.AddComboControlWithTexts(entries, kLabelWidth + 10, y, kListRight, y + kListDrop, kPropertyRoleMain,
                               false);
}

// One kind of text symbol: the face, bold, italic, underline and size items follow each other
// from FACE_ID.
struct TextSymbol {
    unsigned caption;
    int faceId;
    bool bold;
    bool italic;
    bool underline;
    std::int32_t size;
};

constexpr TextSymbol kTextSymbols[] = {
    {54006, 8256, true, true, false, 175},   // multimeasure rests
    {54007, 8262, true, true, false, 100},   // tuplets
    {54008, 8268, true, true, false, 125},   // dynamics
    {54009, 8274, true, true, false, 100},   // coda markings
    {54010, 8280, true, true, false, 100},   // tempo
    {54018, 8286, false, true, false, 100},  // expression
};

// The grid's columns: row caption, face, bold, italic, underline, size.
struct Column {
    unsigned caption;
    int left;
    int right;
};
constexpr int kCaptionRight = 110;
constexpr Column kColumns[] = {
    {54011, 116, 256}, {54012, 264, 298}, {54013, 302, 336}, {54014, 340, 398}, {54015, 404, 470},
};

std::vector<std::string> FontFamilies() {
    std::vector<CString> families;
    ListFontFamilies(families);
    std::vector<std::string> texts;
    texts.reserve(families.size());
    for (const CString& family : families) texts.push_back(family.str());
    return texts;
}

void TextSymbols(IPropertiesOwner& o) {
    o.AddGroup(54005);
    const int rows = static_cast<int>(std::size(kTextSymbols));
    const int buttonTop = kLineRow + rows * kLineRow + 6;
    o.AddPage(54005, 0, 0, kPageWidth, kPageTop + buttonTop + 22 + kPageBottom);
    const std::vector<std::string> families = FontFamilies();
    int y = kLineRow;
    for (const TextSymbol& row : kTextSymbols) {
        o.AddStringItem(row.faceId, kInFileOnly, "Times New Roman");
        // The column captions go with the first row.
        if (y == kLineRow)
            for (const Column& c : kColumns) o.AddStaticControl(c.caption, c.left, 4, c.right, 20, 0);
        o.AddStaticControl(row.caption, 0, y + 4, kCaptionRight, y + 20, 0);
        o.AddComboControlWithTexts(families, kColumns[0].left, y, kColumns[0].right, y + kListDrop,
                                   kPropertyRoleMain, true);
        const bool styles[] = {row.bold, row.italic, row.underline};
        for (int i = 0; i < 3; ++i) {
            o.AddBoolItem(row.faceId + 1 + i, kInFileOnly, styles[i]);
            const int x = kColumns[1 + i].left;
            o.AddCheckControl(0, x, y + 3, x + 16, y + 19, kPropertyRoleMain);
        }
        o.AddIntItem(row.faceId + 4, kInFileOnly, row.size);
        o.AddEditControl(kColumns[4].left, y, kColumns[4].right, y + 22, kPropertyRoleMain, true, 10, 300);
        y += kLineRow;
    }
    o.AddCommandItem(8292, kCommandTextStyles);
    o.AddButtonControl(46033, 0, buttonTop, 140, buttonTop + 22, kPropertyRoleMain);
}

void Systems(IPropertiesOwner& o) {
    o.AddGroup(53002);
    PageStack pages(o);
    pages.Page(53003, ListRows(1));
    TextListItem(o, 8240, 1, 53004, {"Names and abbreviations", "Names only", "Part numbers", "Don't show"},
                 0);
    pages.Page(53010, kRow + ListRows(2));
    CheckItem(o, 8241, true, 53011, 0);
    o.AddIntItem(8242, kInFileOnly, 1);
    Label(o, 53012, kRow);
    o.AddEditControl(kLabelWidth + 10, kRow, kLabelWidth + 80, kRow + 22, kPropertyRoleMain, true, 0, 100);
    TextListItem(o, 8243, 2, 53016, {"None", "Every staff", "Every measure"}, kRow + kLineRow);
    pages.Page(54033, ListRows(1));
    TextListItem(o, 8247, 0, 54034, {"Show and Print", "Don't show or print"}, 0);
    pages.Page(54037, ListRows(1));
    TextListItem(o, 8248, 0, 54038, {"Solid", "Dotted"}, 0);
    pages.Page(54053, kRow + 16);
    CheckItem(o, 8251, true, 54054, 0);
    CheckItem(o, 8252, true, 54066, kRow);
}

void ScoreSymbols(IPropertiesOwner& o) {
    o.AddGroup(53001);
    PageStack pages(o);
    pages.Page(54001, ListRows(1));
    TextListItem(o, 8208, 0, 55012, {"Flat", "Beamed", "Round", "None"}, 0);
    pages.Page(54002, ListRows(1));
    TextListItem(o, 8224, 0, 55015, {"Numbers", "Letters"}, 0);
    pages.Page(54003, 16);
    CheckItem(o, 8225, true, 54004, 0);
}

void ChordSymbols(IPropertiesOwner& o) {
    o.AddGroup(53000);
    PageStack pages(o);
    const int listTop = 2 * kLineRow + 4;
    pages.Page(53000, listTop + kLineRow + ListRows(1) + 6 + 16);
    // Each button opens its chooser; the sample beside it shows the font's name or the colour.
    o.AddFontItem(8192, kInFileOnly, o.GetDefaultFont());
    o.AddButtonControl(55000, 0, 0, kLabelWidth, 22, kPropertyRoleMain);
    o.AddControl("", kLabelWidth + 10, 4, kWidth, 20, kPropertyRoleCompanion);
    o.AddDwordItem(8193, kInFileOnly, 0);
    o.AddButtonControl(55001, 0, kLineRow, kLabelWidth, kLineRow + 22, kPropertyRoleMain);
    o.AddControl("", kLabelWidth + 10, kLineRow + 2, kLabelWidth + 40, kLineRow + 20, kPropertyRoleCompanion,
                 true, 0);
    ListItem(o, 8194, 0, 55005, {55002, 55003, 55004, 63507}, listTop);
    // The scale's value is the number shown, not the entry's position.
    o.AddIntItem(8195, kInFileOnly, 2);
    Label(o, 55006, listTop + kLineRow);
    o.AddComboControlWithNumbers({"2", "1", "0", "-1", "-2", "-3", "-4", "-5", "-6"}, kLabelWidth + 10,
                                 listTop + kLineRow, kListRight, listTop + kLineRow + kListDrop,
                                 kPropertyRoleMain);
    CheckItem(o, 8196, true, 55007, listTop + kLineRow + 28);
}

void PageNumbers(IPropertiesOwner& o) {
    o.AddGroup(54019);
    PageStack pages(o);
    pages.Page(54019, ListRows(3));
    TextListItem(o, 8244, 2, 54032, {"All pages", "Without first page", "None"}, 0);
    TextListItem(o, 8245, 2, 54029, {"Left", "Right", "Middle", "Inside", "Outside"}, kLineRow);
    TextListItem(o, 8246, 1, 54028, {"Top", "Bottom"}, 2 * kLineRow);
}

void Playback(IPropertiesOwner& o) {
    o.AddGroup(53017);
    PageStack pages(o);
    pages.Page(53018, ListRows(1));
    TextListItem(o, 8320, 1, 53021, {"On the Beat (Accaciatura)", "Before the Beat"}, 0);
    pages.Page(61607, ListRows(1));
    TextListItem(o, 8321, 0, 61604, {"Default", "Play all measures as written"}, 0);
}

}  // namespace

void CLyrano4Doc::RegisterDocumentPreferences() {
    NewPreferenceSet();
    SetPreferenceTitle(ly::LoadStringById(kIdsDocumentPreferences).value_or(std::string()));
    TextSymbols(*this);
    Systems(*this);
    ScoreSymbols(*this);
    ChordSymbols(*this);
    PageNumbers(*this);
    Playback(*this);
}

void CLyrano4Doc::ApplyDocumentPreferences() { SetRehearsalLetters(GetPreferenceInt(8224) == 1); }
