/*
 * Registers two sets of items with their ids and defaults on a settings owner: the preferences,
 * laid out as a dialog, and the settings that have no controls. Each group function opens a group,
 * then a page, then adds an item followed by its controls. The Add calls name no parent, so the
 * order of the calls alone ties a control to its item and an item to its page. A line moved to
 * another place therefore lands under another item or page. The two application methods at the end
 * pass the application itself as the owner.
 */
#include "shell/program_settings.h"

#include <initializer_list>
#include <vector>

#include "midi/performance/keyboard_map.h"
#include "operations/properties.h"
#include "platform/cstring.h"
#include "platform/input.h"
#include "platform/stringtable.h"
#include "shell/lyrano_app.h"
#include "symbols/dynamics.h"

namespace {

// Control rectangles are in pixels inside their page's box: a check box or a radio button is
// 16 high, a button, an edit box and a closed drop-down list 22; rows follow each other by
// kRow, two columns of colours by kColumn.
constexpr int kWidth = 470;
// A check box 16 high leaves 4 pixels before the next row.
constexpr int kRow = 20;
// For rows with a closed list 22 high, again with 4 pixels between them.
constexpr int kLineRow = 26;
// For rows with a "Change" button 22 high, with 6 pixels between them.
constexpr int kColourRow = 28;
// A colour's controls end at x + 236, so the second column starts 4 pixels after the first one
// ends.
constexpr int kColumn = 240;
constexpr int kListDrop = 120;  // the open list below a drop-down

constexpr unsigned kIdsChange = 52004;
constexpr unsigned kIdsChannelFormat = 51006;
constexpr unsigned kIdsProgramPreferences = 54017;

// A bool item with its check box.
void CheckItem(IPropertiesOwner& o, int id, bool def, unsigned caption, int y) {
    // The item must come first: the control call takes no id and belongs to the item added before
    // it.
    o.AddBoolItem(id, true, def);
    o.AddCheckControl(caption, 0, y, kWidth, y + 16, kPropertyRoleMain);
}

// An int item with a label and a drop-down list of ENTRIES at LEFT, LABEL_WIDTH wide.
void ListItem(IPropertiesOwner& o, int id, int def, unsigned label, std::vector<unsigned> entries, int left,
              int labelWidth, int right, int y) {
    // ENTRIES holds string ids only; no stored values are passed with them.
    o.AddIntItem(id, true, def);
    // The label is 16 high and starts 4 lower, which sets it level with the closed list.
    o.AddStaticControl(label, left, y + 4, left + labelWidth, y + 20, 0);
    // The rectangle's height includes the opened list. With LEFT 0, LABEL_WIDTH 160 and RIGHT 400
    // the list runs from x 170 to 400.
    o.AddComboControl(entries, left + labelWidth + 10, y, right, y + kListDrop, kPropertyRoleMain);
}

// The controls of a colour item: its caption, the "Change" button and the swatch beside it.
void ColourControls(IPropertiesOwner& o, std::uint32_t def, int x, int y) {
    // The button carries the main role and the swatch is its companion, so both belong to the one
    // colour item added before this call.
    o.AddButtonControl(kIdsChange, x + 140, y, x + 200, y + 22, kPropertyRoleMain);
    o.AddControl("", x + 206, y + 2, x + 236, y + 20, kPropertyRoleCompanion, true, def);
}

void ColourItem(IPropertiesOwner& o, int id, std::uint32_t def, unsigned caption, int x, int y) {
    // Caption, button and swatch have to follow this item directly, before another item is added.
    o.AddDwordItem(id, true, def);
    o.AddStaticControl(caption, x, y + 4, x + 136, y + 20, 0);
    ColourControls(o, def, x, y);
}

// DEF has the layout of RGB(), with red in the lowest byte: 0x0000CC is a red of 204, not a blue.
struct Colour {
    int id;
    std::uint32_t def;
    unsigned caption;
};

// Colours two to a row, in reading order.
void ColourRows(IPropertiesOwner& o, std::initializer_list<Colour> colours) {
    int i = 0;
    for (const Colour& c : colours) {
        // The fourth colour, i = 3, goes to x 240, y 28; the eighteenth, i = 17, to x 240, y 224.
        ColourItem(o, c.id, c.def, c.caption, (i % 2) * kColumn, (i / 2) * kColourRow);
        ++i;
    }
}

void UserInterface(IPropertiesOwner& o) {
    o.AddGroup(50002);
    // The numbers after the caption are the page's box. The boxes of this group stand below each
    // other 10 pixels apart (0-50, 60-130, 140-190, 200-290), so a taller page means moving those
    // after it. Controls inside count from 0 again.
    o.AddPage(51003, 0, 0, 500, 50);
    CheckItem(o, 64, true, 52019, 0);
    o.AddPage(52029, 0, 60, 500, 130);
    CheckItem(o, 65, true, 52030, 0);
    CheckItem(o, 66, false, 52032, kRow);
    o.AddPage(52035, 0, 140, 500, 190);
    CheckItem(o, 67, true, 52036, 0);
    o.AddPage(54050, 0, 200, 500, 290);
    CheckItem(o, 8249, true, 54052, 0);
    CheckItem(o, 8250, true, 54051, kRow);
    CheckItem(o, 530, true, 54067, 2 * kRow);
}

void PageType(IPropertiesOwner& o) {
    o.AddGroup(50028);
    o.AddPage(50029, 0, 0, 500, 80);
    ListItem(o, 50, 0, 52040, {46008, 46007, 46009}, 0, 160, 400, 0);
    ListItem(o, 51, 0, 52041, {46005, 46006}, 0, 160, 400, kLineRow);
}

void UnitsAndZoom(IPropertiesOwner& o) {
    o.AddGroup(50000);
    o.AddPage(51000, 0, 0, 500, 50);
    ListItem(o, 48, 0, 52002, {52000, 52001}, 0, 160, 300, 0);
    o.AddPage(51001, 0, 50, 500, 160);
    // The swatch, the text and the edit field below all belong to this item; only the edit field
    // has the main role. It accepts 0 to 100.
    o.AddDoubleItem(49, true, 4.3);
    // The line to measure: a black swatch 440 wide and 3 high.
    o.AddControl("", 0, 0, 440, 3, kPropertyRoleCompanion, true, RGB(0, 0, 0));
    o.AddStaticControl(52003, 0, 10, kWidth, 42, 0);
    // No spin: it would step the length in whole units.
    o.AddEditControl(0, 46, 80, 68, kPropertyRoleMain, false, 0, 100);
}

void ColourSettings(IPropertiesOwner& o) {
    o.AddGroup(50001);
    o.AddPage(51002, 0, 0, 500, 308);
    // The order here is the order on the page, while the ids tell which colour is stored. That is
    // why 1569 can stand between 1558 and 1559; a colour may move, but its id has to go with it.
    ColourRows(o, {{1552, 0x000000, 52005},
                   {1553, 0xFFAAFF, 52006},
                   {1554, 0x000000, 52007},
                   {1555, 0x0000CC, 52008},
                   {1556, 0x00CC00, 52009},
                   {1557, 0xCC0000, 52010},
                   {1558, 0x999999, 52011},
                   {1569, 0x808080, 52033},
                   {1559, 0x999999, 52012},
                   {1560, 0x9999FF, 52013},
                   {1562, 0x99FF99, 52014},
                   {1563, 0xFF9999, 52015},
                   {1564, 0x408080, 52016},
                   {1568, 0xF9EDD7, 52031},
                   {1565, 0x00FFFF, 52017},
                   {1567, 0xFFD639, 52027},
                   {1566, 0xFFFFFF, 52018},
                   {1561, 0xC0FFFF, 52028}});
}

void ChannelColours(IPropertiesOwner& o) {
    static const std::uint32_t kDefaults[16] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF,
                                                0x00FFFF, 0x0080FF, 0x808080, 0x000080, 0x008000, 0x800000,
                                                0x808000, 0x800080, 0x008080, 0xC0C0C0};
    o.AddGroup(50005);
    o.AddPage(51005, 0, 0, 500, 246);
    // Channels 1 to 8 down the left column, 9 to 16 down the right one.
    for (int i = 0; i < 16; ++i) {
        // For i = 9, channel 10, this gives x 240 and y 26, with the item id 1293 below.
        const int x = (i / 8) * kColumn;
        const int y = (i % 8) * 26;
        CString caption;
        caption.Format(kIdsChannelFormat, static_cast<unsigned>(i + 1));
        // The sixteen channels take the ids 1284 to 1299 without a gap.
        o.AddDwordItem(1284 + i, true, kDefaults[i]);
        // The caption is formatted text, not a string id, so it goes through AddControl.
        o.AddControl(caption.str(), x, y + 4, x + 136, y + 20, 0);
        ColourControls(o, kDefaults[i], x, y);
    }
}

void Karaoke(IPropertiesOwner& o) {
    o.AddGroup(51007);
    o.AddPage(51008, 0, 0, 500, 130);
    ColourItem(o, 1445, 0xFFFFFF, 51009, 0, 0);
    ColourItem(o, 1446, 0x8000FF, 51010, 0, 26);
    ColourItem(o, 1447, 0x800040, 51011, 0, 52);
    // Three colour rows of 26 stand above, hence y 78.
    ListItem(o, 1453, 0, 51016, {51017, 51018}, 0, 130, 340, 78);
    o.AddPage(51012, 0, 140, 500, 245);
    CheckItem(o, 1448, false, 51013, 0);
    o.AddIntItem(1449, true, 0);
    // Both buttons belong to item 1449; the last argument is the value each one stands for.
    o.AddRadioControl(51015, 0, kRow, 200, kRow + 16, kPropertyRoleMain, 0);
    o.AddRadioControl(51014, kColumn, kRow, kColumn + 200, kRow + 16, kPropertyRoleMain, 1);
    ListItem(o, 1451, 0, 54064, {54056, 54057, 54058}, 0, 90, 220, 2 * kRow);
    ListItem(o, 1452, 2, 54065, {54059, 54060, 54061, 54062, 54063}, kColumn, 70, kWidth, 2 * kRow);
}

void Autosave(IPropertiesOwner& o) {
    o.AddGroup(50020);
    o.AddPage(50021, 0, 0, 500, 120);
    // "Every [n] mins" and "Every [n] actions" share their rows with the number fields below.
    o.AddIntItem(112, true, 2);
    // The four buttons are the values 0 to 3 of item 112, whose default 2 is the third. The first
    // two stand 3 pixels below the top of their row, which centres 16 pixels on a number field 22
    // high.
    o.AddRadioControl(50022, 0, 3, 64, 19, kPropertyRoleMain, 0);
    o.AddRadioControl(50022, 0, 29, 64, 45, kPropertyRoleMain, 1);
    o.AddRadioControl(50025, 0, 52, 200, 68, kPropertyRoleMain, 2);
    o.AddRadioControl(50026, 0, 74, 200, 90, kPropertyRoleMain, 3);
    // 116 is the number in the minutes row and 118 the one in the actions row; both fields accept
    // 1 to 100.
    o.AddIntItem(116, true, 10);
    o.AddEditControl(70, 0, 130, 22, kPropertyRoleMain, true, 1, 100);
    o.AddStaticControl(50023, 136, 4, 220, 20, 0);
    o.AddIntItem(118, true, 30);
    o.AddEditControl(70, 26, 130, 48, kPropertyRoleMain, true, 1, 100);
    o.AddStaticControl(50024, 136, 30, 220, 46, 0);
}

void Notifications(IPropertiesOwner& o) {
    o.AddGroup(50004);
    o.AddPage(51004, 0, 0, 500, 70);
    ListItem(o, 769, 0, 52023, {52020, 52021, 52022}, 0, 270, kWidth, 0);
    // At 28 and not at kRow, because the list above is 22 high and would overlap the box.
    CheckItem(o, 770, true, 52024, 28);
    o.AddPage(50003, 0, 80, 500, 190);
    CheckItem(o, 80, true, 52025, 0);
    CheckItem(o, 1061, true, 52026, kRow);
    CheckItem(o, 1063, true, 50006, 2 * kRow);
    o.AddPage(50007, 0, 200, 500, 270);
    ListItem(o, 1442, 1, 50008, {50010, 50011}, 0, 80, kWidth, 0);
    CheckItem(o, 1443, true, 50009, 28);
    o.AddPage(50027, 0, 280, 500, 330);
    CheckItem(o, 81, true, 52034, 0);
}

void MusicXml(IPropertiesOwner& o) {
    o.AddGroup(50030);
    o.AddPage(50031, 0, 0, 500, 120);
    CheckItem(o, 1792, false, 50032, 0);
    CheckItem(o, 1793, false, 50033, kRow);
    CheckItem(o, 1794, true, 50034, 2 * kRow);
    CheckItem(o, 1795, false, 50035, 3 * kRow);
}

// Gives consecutive ids from FIRST on: 193 with {0, 1, 1} sets 193 to 0, 194 to 1 and 195 to 1. A
// value put in the middle shifts the ids of all that follow it.
void Ints(IPropertiesOwner& o, int first, std::initializer_list<std::int32_t> defaults) {
    for (std::int32_t d : defaults) o.AddIntItem(first++, true, d);
}

// Numbers its items as Ints does.
void Bools(IPropertiesOwner& o, int first, std::initializer_list<bool> defaults) {
    for (bool d : defaults) o.AddBoolItem(first++, true, d);
}

}  // namespace

namespace ly {

// The new set has to be started before the groups are added to it. A missing title string gives an
// empty title.
void RegisterProgramPreferences(IPropertiesOwner& o) {
    o.NewPreferenceSet();
    o.SetPreferenceTitle(LoadStringById(kIdsProgramPreferences).value_or(std::string()));
    UserInterface(o);
    PageType(o);
    UnitsAndZoom(o);
    ColourSettings(o);
    ChannelColours(o);
    Karaoke(o);
    Autosave(o);
    Notifications(o);
    MusicXml(o);
}

// These items get no controls; other code reaches them by id, so an id must not change its
// meaning.
void RegisterProgramSettingItems(IPropertiesOwner& o) {
    o.NewSettingSet();
    // The Preview box of the image associations.
    o.AddBoolItem(96, true, true);
    o.AddIntItem(146, true, 0);
    o.AddStringItem(147, true, "");
    o.AddDwordItem(160, true, 0);
    o.AddDwordItem(176, true, 0x400100);
    o.AddIntItem(177, true, 0);
    Ints(o, 193, {0, 1, 1});
    o.AddDwordItem(197, true, 0);
    o.AddDwordItem(196, true, 0xCC0020);
    o.AddDwordItem(208, true, 0x196);
    o.AddIntItem(209, true, 350);
    o.AddIntItem(210, true, -15);
    o.AddIntItem(213, true, 0);
    Ints(o, 224, {0, 2, 3});
    o.AddIntItem(230, true, 4);
    Ints(o, 227, {317, 400, 50});
    o.AddIntItem(264, true, 0);
    // 269 is the folder where the recognition dialog starts looking for files.
    for (int id = 265; id <= 269; ++id) o.AddStringItem(id, true, "");
    // The number of fretboard strings; the recognition options hide its list when this is 0 or
    // less.
    o.AddIntItem(513, true, 6);
    // Endings, texts and triplets start on; 516, the text outside lyrics, starts off.
    Bools(o, 514, {true, true, false, true});
    o.AddBoolItem(522, true, false);
    o.AddBoolItem(519, true, false);
    // Back to false at every start.
    o.AddBoolItem(520, false, false);
    o.AddBoolItem(521, false, false);
    o.AddBoolItem(523, true, false);
    o.AddIntItem(524, true, 0);
    o.AddBoolItem(518, true, false);
    // The same entry that the recognition options show at each opening.
    o.AddIntItem(525, true, 1);
    o.AddIntItem(527, true, 0);
    Bools(o, 528, {false, false});
    Ints(o, 1025, {50, 105, 25, 50, 105});
    Ints(o, 1047, {100, 150, 100, 35, 100, 35});
    o.AddIntItem(1030, true, 5);
    // Ids 1031 to 1046, one for each of 16 dynamics, so the run ends just before 1047.
    for (int kind = 0; kind < 16; ++kind) o.AddIntItem(1031 + kind, true, DefaultDynamicVelocity(kind));
    // 1053 starts at 30 and 1060 at 240.
    for (int i = 0; i < 8; ++i) o.AddIntItem(1053 + i, true, 30 * (i + 1));
    o.AddIntItem(1067, true, 0);
    o.AddIntItem(1062, true, 32);
    o.AddIntItem(1068, true, 50);
    Ints(o, 1064, {30, 25, 50});
    // The last two are 1282 and 1283: the MIDI views start with measure:beat:tick and with
    // velocities as values, not percent.
    Ints(o, 1280, {100, 100, 0, 1});
    // One item for each MIDI note, ids 1301 to 1428; the next run starts right after it at 1429.
    for (int note = 0; note < 128; ++note)
        o.AddDwordItem(1301 + note, true, CMidiKeyboardMap::VirtualKeyForChar(note));
    Bools(o, 1429, {true, false, true, true, true});
    Ints(o, 1434, {42, 42, 120, 90, 0, 9});
    o.AddBoolItem(1440, true, false);
    o.AddIntItem(1441, true, 2);
    o.AddBoolItem(1444, true, false);
    Ints(o, 784, {4, 1, 2, 0, 0, 0});
    Ints(o, 1536, {0, 0});
    o.AddStringItem(1538, true, "");
}

}  // namespace ly

void CLyrano4App::BuildProgramPreferences() { ly::RegisterProgramPreferences(*this); }

void CLyrano4App::RegisterProgramSettings() { ly::RegisterProgramSettingItems(*this); }
