// Menus, accelerator tables, the menu bar and popup tracking.
#include "platform/menu.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "platform/gdi_private.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "platform/resources.h"
#include "platform/window_private.h"

namespace ly {
namespace {

// One entry of a menu, stored by value in MenuData::items, so a MenuItem pointer or reference
// holds only until that list next changes. A popup entry has its submenu in sub and id 0. An
// owner-drawn entry has no text, only data.
struct MenuItem {
    UINT flags = 0;  // MF_ state and type bits
    UINT id = 0;
    std::string text;
    HMENU sub = nullptr;
    ULONG_PTR data = 0;
    bool radio = false;
};

// Table record behind an HMENU. A permanent object was attached by its user and is only pointed
// to. The temporary one is made by CMenu::FromHandle and owned here, so it ends with the menu.
struct MenuData {
    std::vector<MenuItem> items;
    bool popup = false;
    CMenu* permanent = nullptr;
    std::unique_ptr<CMenu> temporary;
    MenuData() = default;
    MenuData(const MenuData&) = delete;
    MenuData& operator=(const MenuData&) = delete;
    // The objects no longer name the menu (they may outlive the table at exit).
    ~MenuData() {
        // The temporary object is destroyed right after this body. With its handle already null,
        // ~CMenu returns at once instead of looking up a table that is just erasing this entry or
        // being torn down.
        if (temporary) temporary->m_hMenu = nullptr;
        if (permanent) permanent->m_hMenu = nullptr;
    }
};

// Made on first use, so a static object elsewhere can create menus before this file's globals are
// set up. The records sit behind unique_ptr, so a MenuData pointer stays good while other menus
// are added or erased.
std::map<std::uintptr_t, std::unique_ptr<MenuData>>& Menus() {
    static std::map<std::uintptr_t, std::unique_ptr<MenuData>> m;
    return m;
}
std::uintptr_t g_nextMenu = 0x20000;

// Turns a handle into its record by lookup and never dereferences the handle. A null, destroyed or
// foreign handle therefore gives null, and the menu functions below rest on that check.
MenuData* Data(HMENU h) {
    auto it = Menus().find(reinterpret_cast<std::uintptr_t>(h));
    return it == Menus().end() ? nullptr : it->second.get();
}

// The counter only grows, by 8 a time (the first handle is 0x20008), so the handle of a destroyed
// menu is not given out again and later calls with it fail in Data.
HMENU NewMenu(bool popup) {
    std::uintptr_t token = (g_nextMenu += 8);
    auto d = std::make_unique<MenuData>();
    d->popup = popup;
    Menus()[token] = std::move(d);
    return reinterpret_cast<HMENU>(token);
}

// These two masks decide what MakeItem stores. MF_BYPOSITION is in neither, so the way an item was
// addressed never ends up in its flags.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
constexpr UINT kTypeBits =
    MF_SEPARATOR | MF_POPUP | MF_OWNERDRAW | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP;

// The item at POSITION (by command: searched in submenus too) and the menu that holds it.
MenuItem* FindItem(HMENU menu, UINT position, UINT flags, HMENU* holder = nullptr, int* index = nullptr) {
    // A position counts only in the menu itself. A command is looked for first among the menu's
    // own items, then depth first through its submenus, so an item here wins over one with the
    // same id further down. The holder and index outputs are set only on success, and name the
    // list a caller has to insert into or erase from.
    MenuData* d = Data(menu);
    if (!d) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (position >= d->items.size()) return nullptr;
        if (holder) *holder = menu;
        if (index) *index = static_cast<int>(position);
        return &d->items[position];
    }
    for (size_t i = 0; i < d->items.size(); ++i) {
        MenuItem& it = d->items[i];
        // Popups have id 0 and separators normally do too, so without these two tests a search for
        // command 0 would find them.
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == position) {
            if (holder) *holder = menu;
            if (index) *index = static_cast<int>(i);
            return &it;
        }
    }
    for (MenuItem& it : d->items)
        if (it.sub)
            if (MenuItem* found = FindItem(it.sub, position, flags, holder, index)) return found;
    return nullptr;
}

// Builds an entry from the arguments of the Win32 calls, whose meaning depends on the flags: for
// MF_POPUP the id is a submenu handle, and for MF_OWNERDRAW the text pointer is the owner's own
// value, kept as it is and never read as a string. A null text leaves the entry's text empty.
MenuItem MakeItem(UINT flags, UINT_PTR id, LPCTSTR text) {
    MenuItem it;
    it.flags = flags & (kStateBits | kTypeBits);
    if (flags & MF_POPUP) {
        it.sub = reinterpret_cast<HMENU>(id);
        it.id = 0;
    } else {
        it.id = static_cast<UINT>(id);
    }
    if (flags & MF_OWNERDRAW)
        it.data = reinterpret_cast<ULONG_PTR>(text);
    else if (!(flags & MF_SEPARATOR) && text)
        it.text = text;
    return it;
}

void DestroyTree(HMENU h) {
    MenuData* d = Data(h);
    if (!d) return;
    // The submenu handles are copied out first, because erasing the record frees the item list.
    // The record is also gone before the descent, so a handle met a second time is no longer found
    // and the recursion stops there.
    std::vector<HMENU> subs;
    for (auto& it : d->items)
        if (it.sub) subs.push_back(it.sub);
    if (d->permanent) d->permanent->m_hMenu = nullptr;
    if (d->temporary) d->temporary->m_hMenu = nullptr;
    Menus().erase(reinterpret_cast<std::uintptr_t>(h));
    for (HMENU s : subs) DestroyTree(s);
}

// ---------------------------------------------------------------- resource text

struct Lexer {
    std::string_view s;
    size_t p = 0;
    void Skip() {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == ',')) ++p;
    }
    bool End() {
        Skip();
        return p >= s.size();
    }
    // Reads a quoted text with the escapes \t, \n, \" and \\. When there is no opening quote it
    // returns false and leaves err alone, which is how ParseMenuText knows to supply its own
    // message. The other failures set err.
    bool String(std::string& out, std::string* err) {
        Skip();
        if (p >= s.size() || s[p] != '"') return false;
        ++p;
        out.clear();
        while (p < s.size() && s[p] != '"') {
            char c = s[p++];
            if (c == '\\' && p < s.size()) {
                char e = s[p++];
                if (e == 't')
                    c = '\t';
                else if (e == 'n')
                    c = '\n';
                else if (e == '"' || e == '\\')
                    c = e;
                else {
                    if (err) *err = "unknown escape \\" + std::string(1, e);
                    return false;
                }
            }
            out.push_back(c);
        }
        if (p >= s.size()) {
            if (err) *err = "unterminated text";
            return false;
        }
        ++p;
        return true;
    }
    std::string Word() {
        Skip();
        size_t b = p;
        while (p < s.size() && s[p] != ' ' && s[p] != '\t' && s[p] != ',') ++p;
        return std::string(s.substr(b, p - b));
    }
};

// Base 0 lets strtoul take decimal, 0x hex and leading-zero octal: "0x1B" gives 27 and "010" gives
// 8. Trailing characters ("12a") and values above 65535 are refused, since commands have to fit a
// WORD. OUT is untouched on failure.
bool ParseNumber(const std::string& w, UINT& out) {
    if (w.empty()) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(w.c_str(), &end, 0);
    if (!end || *end || v > 0xFFFF) return false;
    out = static_cast<UINT>(v);
    return true;
}

// Reads the option words up to the end of the line and adds their bits to FLAGS, which already
// holds the caller's type bits. The first unknown word ends it with an error.
bool ParseFlags(Lexer& lx, UINT& flags, std::string* err) {
    while (!lx.End()) {
        std::string w = lx.Word();
        if (EqualsNoCase(w, "GRAYED"))
            flags |= MF_GRAYED;
        else if (EqualsNoCase(w, "INACTIVE"))
            flags |= MF_DISABLED;
        else if (EqualsNoCase(w, "CHECKED"))
            flags |= MF_CHECKED;
        else if (EqualsNoCase(w, "MENUBREAK"))
            flags |= MF_MENUBREAK;
        else if (EqualsNoCase(w, "MENUBARBREAK"))
            flags |= MF_MENUBARBREAK;
        else if (EqualsNoCase(w, "HELP"))
            flags |= MF_HELP;
        else {
            if (err) *err = "unknown option " + w;
            return false;
        }
    }
    return true;
}

}  // namespace

HMENU ParseMenuText(std::string_view text, std::string* error) {
    // The open popups, with the menu bar at the bottom; new items go to the top one. Each popup is
    // appended to its parent as soon as it is made, so the bottom menu reaches them all.
    std::vector<HMENU> stack{::CreateMenu()};
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    // Destroying the bottom menu takes every popup built so far with it, so a failed parse leaves
    // nothing in the table.
    auto fail = [&](const std::string& why) -> HMENU {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        ::DestroyMenu(stack.front());
        return nullptr;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Lexer lx{line};
        // End has already moved past leading blanks, so lx.p is at the first real character and an
        // indented # also starts a comment line.
        if (lx.End() || line[lx.p] == '#') continue;
        std::string kw = lx.Word();
        std::string why;
        if (EqualsNoCase(kw, "POPUP")) {
            std::string title;
            if (!lx.String(title, &why)) return fail(why.empty() ? "POPUP needs its text in quotes" : why);
            UINT flags = MF_POPUP;
            if (!ParseFlags(lx, flags, &why)) return fail(why);
            HMENU sub = ::CreatePopupMenu();
            ::AppendMenu(stack.back(), flags, reinterpret_cast<UINT_PTR>(sub), title.c_str());
            stack.push_back(sub);
        } else if (EqualsNoCase(kw, "MENUITEM")) {
            // Looks ahead on a copy. For `MENUITEM "Open", 100` the copy reads `"Open"`, which is
            // no separator, and lx still stands before the text for String to read.
            Lexer probe = lx;
            if (EqualsNoCase(probe.Word(), "SEPARATOR")) {
                lx = probe;
                if (!lx.End()) return fail("text after SEPARATOR");
                ::AppendMenu(stack.back(), MF_SEPARATOR, 0, nullptr);
                continue;
            }
            std::string title;
            if (!lx.String(title, &why)) return fail(why.empty() ? "MENUITEM needs its text in quotes" : why);
            UINT id = 0;
            // Id 0 is refused because elsewhere 0 already means something else: GetMenuItemID
            // gives it for a separator, and TrackPopupMenu for nothing chosen.
            if (!ParseNumber(lx.Word(), id) || id == 0)
                return fail("MENUITEM needs a command id from 1 to 65535");
            UINT flags = MF_STRING;
            if (!ParseFlags(lx, flags, &why)) return fail(why);
            ::AppendMenu(stack.back(), flags, id, title.c_str());
        } else if (EqualsNoCase(kw, "END")) {
            // The bottom menu is not a popup and must stay on the stack, so END needs at least two
            // entries.
            if (stack.size() < 2) return fail("END without POPUP");
            if (!lx.End()) return fail("text after END");
            stack.pop_back();
        } else {
            return fail("unknown line " + kw);
        }
    }
    if (stack.size() != 1) {
        // The missing END is reported on the line after the last one read.
        ++lineNo;
        return fail("POPUP without END");
    }
    return stack.front();
}

namespace {

struct KeyByName {
    const char* name;
    int vk;
};
constexpr KeyByName kKeys[] = {
    {"Backspace", VK_BACK},    {"Back", VK_BACK},       {"Tab", VK_TAB},           {"Enter", VK_RETURN},
    {"Return", VK_RETURN},     {"Escape", VK_ESCAPE},   {"Esc", VK_ESCAPE},        {"Space", VK_SPACE},
    {"PageUp", VK_PRIOR},      {"Prior", VK_PRIOR},     {"PageDown", VK_NEXT},     {"Next", VK_NEXT},
    {"End", VK_END},           {"Home", VK_HOME},       {"Left", VK_LEFT},         {"Up", VK_UP},
    {"Right", VK_RIGHT},       {"Down", VK_DOWN},       {"Insert", VK_INSERT},     {"Ins", VK_INSERT},
    {"Delete", VK_DELETE},     {"Del", VK_DELETE},      {"Multiply", VK_MULTIPLY}, {"Add", VK_ADD},
    {"Subtract", VK_SUBTRACT}, {"Decimal", VK_DECIMAL}, {"Divide", VK_DIVIDE},     {"Pause", VK_PAUSE},
};

// Turns a key name from an accelerator file into a virtual key code, or 0 when it is unknown. The
// forms are tried in order: a single character, F1 to F24, NumPad0 to NumPad9, a 0x code from 1 to
// 255, then the names in kKeys. Case does not matter.
int KeyOf(const std::string& w) {
    if (w.size() == 1) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
        // Punctuation goes through the keyboard layout. The high byte of the result holds the
        // modifiers needed to type the character. If there are any the key is refused, because
        // modifiers belong in the file's second column.
        SHORT scan = VkKeyScan(w[0]);
        return scan == -1 || (scan & 0xFF00) ? 0 : (scan & 0xFF);
    }
    if ((w[0] == 'F' || w[0] == 'f') && w.size() <= 3) {
        int n = std::atoi(w.c_str() + 1);
        // Comparing the number written back with the text refuses forms such as "F01" or "F1x",
        // which atoi alone would take as 1. "F10" gives VK_F1 + 9.
        if (n >= 1 && n <= 24 && std::to_string(n) == w.substr(1)) return VK_F1 + n - 1;
    }
    if (w.size() == 7 && EqualsNoCase(w.substr(0, 6), "NumPad") && w[6] >= '0' && w[6] <= '9')
        return VK_NUMPAD0 + (w[6] - '0');
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        UINT v = 0;
        if (ParseNumber(w, v) && v > 0 && v < 256) return static_cast<int>(v);
        return 0;
    }
    for (const auto& k : kKeys)
        if (EqualsNoCase(w, k.name)) return k.vk;
    return 0;
}

// Keeps empty fields, so N tabs always give N + 1 fields: "F1\t\t5" becomes "F1", "" and "5". The
// check for exactly three fields in ParseAcceleratorText depends on this.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> out;
    size_t b = 0;
    for (;;) {
        size_t e = line.find('\t', b);
        out.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) break;
        b = e + 1;
    }
    return out;
}

struct AccelTable {
    std::vector<ACCEL> entries;
};
std::map<std::uintptr_t, std::unique_ptr<AccelTable>>& Accels() {
    static std::map<std::uintptr_t, std::unique_ptr<AccelTable>> m;
    return m;
}
// Accelerator handles are numbered like menu handles but looked up in a table of their own, so an
// equal number in both tables does not mix them up.
std::uintptr_t g_nextAccel = 0x30000;

AccelTable* AccelData(HACCEL h) {
    auto it = Accels().find(reinterpret_cast<std::uintptr_t>(h));
    return it == Accels().end() ? nullptr : it->second.get();
}

}  // namespace

// Reads one accelerator a line: key, modifiers and command, separated by tabs. The entries are
// gathered in a local list and the table is made only at the end, so an error on any line leaves
// no table behind. A text without entries gives a valid, empty table.
HACCEL ParseAcceleratorText(std::string_view text, std::string* error) {
    std::vector<ACCEL> entries;
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blanks are not skipped here: a comment needs its # in the first column.
        if (line.empty() || line[0] == '#') continue;
        auto fail = [&](const std::string& why) -> HACCEL {
            if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
            return nullptr;
        };
        std::vector<std::string> f = SplitTabs(line);
        if (f.size() != 3) return fail("needs key, modifiers and command separated by tabs");
        int key = KeyOf(f[0]);
        if (!key) return fail("unknown key " + f[0]);
        // Every entry is a virtual key, also one written as a character, because
        // TranslateAccelerator passes over entries without FVIRTKEY.
        BYTE virt = FVIRTKEY;
        // An empty field or "-" means no modifiers. Otherwise the names are joined by +:
        // "Ctrl+Shift" gives FVIRTKEY | FCONTROL | FSHIFT, which is 1 + 8 + 4 = 13. A trailing +
        // leaves an empty name, which is refused as unknown.
        if (!f[1].empty() && f[1] != "-") {
            std::string mods = f[1];
            size_t b = 0;
            for (;;) {
                size_t e = mods.find('+', b);
                std::string m = mods.substr(b, e == std::string::npos ? std::string::npos : e - b);
                if (EqualsNoCase(m, "Ctrl"))
                    virt |= FCONTROL;
                else if (EqualsNoCase(m, "Shift"))
                    virt |= FSHIFT;
                else if (EqualsNoCase(m, "Alt"))
                    virt |= FALT;
                else
                    return fail("unknown modifier " + m);
                if (e == std::string::npos) break;
                b = e + 1;
            }
        }
        UINT cmd = 0;
        if (!ParseNumber(f[2], cmd) || cmd == 0) return fail("command must be a number from 1 to 65535");
        entries.push_back(ACCEL{virt, static_cast<WORD>(key), static_cast<WORD>(cmd)});
    }
    return ::CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
}

// Writes the menu tree as text, one item a line with two spaces of indent per level. A checked
// item "Save" with id 5 in a first-level popup becomes "  Save #5 checked". TrackPopupMenu records
// this text in scripted runs, so a change of format changes those records.
std::string DescribeMenu(HMENU menu) {
    std::string out;
    std::function<void(HMENU, int)> walk = [&](HMENU m, int depth) {
        MenuData* d = Data(m);
        if (!d) return;
        for (const MenuItem& it : d->items) {
            out.append(static_cast<size_t>(depth) * 2, ' ');
            if (it.flags & MF_SEPARATOR) {
                out += "-\n";
                continue;
            }
            std::string t = it.text;
            // Writes a tab as a backslash and a t, so the shortcut part of an item stays visible.
            // The search resumes at the backslash just written and so moves on to the next tab.
            for (size_t p = 0; (p = t.find('\t', p)) != std::string::npos;) t.replace(p, 1, "\\t");
            if (it.flags & MF_OWNERDRAW) t = "(owner-drawn " + std::to_string(it.data) + ")";
            out += t;
            if (it.flags & MF_POPUP) {
                out += " >";
            } else {
                out += " #" + std::to_string(it.id);
            }
            if (it.flags & (MF_GRAYED | MF_DISABLED)) out += " grayed";
            if (it.flags & MF_CHECKED) out += it.radio ? " radio" : " checked";
            out += "\n";
            if (it.sub) walk(it.sub, depth + 1);
        }
    };
    walk(menu, 0);
    return out;
}

// Searches in the same order as FindItem by command, own items before submenus, but gives the menu
// that directly holds the command. CheckMenuRadioItem needs it for the group's list, and
// TranslateAccelerator to know which popup to announce.
HMENU FindMenuWithCommand(HMENU menu, UINT id) {
    MenuData* d = Data(menu);
    if (!d) return nullptr;
    for (const MenuItem& it : d->items)
        if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == id) return menu;
    for (const MenuItem& it : d->items)
        if (it.sub)
            if (HMENU found = FindMenuWithCommand(it.sub, id)) return found;
    return nullptr;
}

// The result is 0 both for an item that is not there and for one that carries no data.
ULONG_PTR MenuItemData(HMENU menu, UINT id, UINT flags) {
    MenuItem* it = FindItem(menu, id, flags);
    return it ? it->data : 0;
}

// Looks for the same path that LoadMenu builds from a numeric id, such as menus/128.txt for 128.
// It does not parse the text, so a found resource may still fail to load.
bool HasMenuResource(UINT id) { return FindResource("menus/" + std::to_string(id) + ".txt").has_value(); }

bool MenuItemRadio(HMENU menu, UINT id, UINT flags) {
    MenuItem* it = FindItem(menu, id, flags);
    return it && it->radio;
}

// ---------------------------------------------------------------- Qt menus

namespace {

// An owner-drawn item: the owner measures and draws it.
class OwnerDrawItem : public QWidget {
public:
    // Keeps the menu and the index rather than a pointer to the item, because the item list may be
    // reallocated between paints; each paint looks the item up again.
    OwnerDrawItem(HMENU menu, int index, HWND owner, QWidgetAction* action, QWidget* parent)
        : QWidget(parent), menu_(menu), index_(index), owner_(owner), action_(action) {
        setMouseTracking(true);
        MenuItem* it = FindItem(menu_, static_cast<UINT>(index_), MF_BYPOSITION);
        MEASUREITEMSTRUCT mis;
        mis.CtlType = ODT_MENU;
        mis.itemID = it ? it->id : 0;
        mis.itemData = it ? it->data : 0;
        // The size used when the owner leaves WM_MEASUREITEM unanswered. The message is sent, not
        // posted, so the owner's values are in before size_ is worked out.
        mis.itemHeight = 16;
        mis.itemWidth = 64;
        if (Record(owner_)) ::SendMessage(owner_, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        size_ = QSize(static_cast<int>(mis.itemWidth) + 4, static_cast<int>(mis.itemHeight));
        setMinimumSize(size_);
    }
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent*) override {
        MenuItem* it = FindItem(menu_, static_cast<UINT>(index_), MF_BYPOSITION);
        // The owner draws through a device context onto an image, which is then copied to the
        // widget. The image is first filled with the menu's background, so whatever the owner
        // leaves out looks like the rest of the menu.
        QImage img(size(), QImage::Format_RGB32);
        img.fill(palette().color(QPalette::Window));
        if (it && Record(owner_)) {
            WindowEventScope scope;
            CDC dc;
            AttachImageDC(dc, &img);
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_MENU;
            dis.itemID = it->id;
            dis.itemAction = ODA_DRAWENTIRE;
            // Being under the mouse stands for being selected, which is why the enter and leave
            // events ask for a repaint.
            dis.itemState = (underMouse() ? ODS_SELECTED : 0) | ((it->flags & MF_CHECKED) ? ODS_CHECKED : 0) |
                            ((it->flags & MF_GRAYED) ? ODS_GRAYED : 0) |
                            ((it->flags & MF_DISABLED) ? ODS_DISABLED : 0);
            // For a menu, WM_DRAWITEM carries the menu handle in the window field, hence the cast.
            dis.hwndItem = reinterpret_cast<HWND>(menu_);
            dis.hDC = dc.m_hDC;
            dis.rcItem = RECT{0, 0, width(), height()};
            dis.itemData = it->data;
            ::SendMessage(owner_, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
            // The context has to let go of the image before the painter below reads it and before
            // the image goes out of scope.
            DetachDC(dc);
        }
        QPainter p(this);
        p.drawImage(0, 0, img);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (!action_->isEnabled()) return;
        // The click reaches this widget instead of the menu, so it triggers the action itself and
        // then closes each QMenu up the parent chain. The handler connected in FillQMenu only
        // posts the command, so the owner deals with it later, not inside this event.
        action_->trigger();
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* m = qobject_cast<QMenu*>(w)) m->close();
    }

private:
    HMENU menu_;
    int index_;
    HWND owner_;
    QWidgetAction* action_;
    QSize size_;
};

QString QtText(const std::string& text) { return QString::fromStdString(text); }

void FillQMenu(QMenu* qm, HMENU menu, HWND owner, bool sys);

// A popup of MENU for OWNER; a popup of the menu bar BARMENU is announced with the bar's handle.
QMenu* MakeQMenu(HMENU menu, HWND owner, QWidget* parent, bool sys, int indexInParent, HMENU parentMenu,
                 HMENU barMenu = nullptr) {
    // The menu starts empty and is filled each time it is about to show, after the owner has had
    // WM_INITMENUPOPUP. The owner can thus add, check or gray items in that handler and see them
    // in the same popup. Submenus are made the same way, one level at a time as they open.
    auto* qm = new QMenu(parent);
    QObject::connect(qm, &QMenu::aboutToShow, qm, [qm, menu, owner, sys, indexInParent, parentMenu, barMenu] {
        WindowEventScope scope;
        if (Record(owner)) {
            // WM_INITMENU opens a whole tracking session, so a submenu, which has a parent menu,
            // does not send it. WM_INITMENUPOPUP goes out for every level, with the popup's
            // position in the low word and the system menu mark in the high word.
            if (!parentMenu)
                ::SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(barMenu ? barMenu : menu), 0);
            ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                          MAKELPARAM(static_cast<WORD>(indexInParent < 0 ? 0 : indexInParent), sys ? 1 : 0));
        }
        FillQMenu(qm, menu, owner, sys);
    });
    QObject::connect(qm, &QMenu::hovered, qm, [menu, owner](QAction* a) {
        WindowEventScope scope;
        // FillQMenu sets this property on command items only, so hovering over an entry that opens
        // a submenu sends nothing from here.
        QVariant id = a->property("lyId");
        if (Record(owner) && id.isValid())
            ::SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(id.toUInt(), 0), reinterpret_cast<LPARAM>(menu));
    });
    // Flags of 0xFFFF with a null menu are the Win32 way to say that the menu has closed. Only the
    // outermost popup reports it; a closing submenu does not end the session.
    if (!parentMenu) {
        QObject::connect(qm, &QMenu::aboutToHide, qm, [owner] {
            WindowEventScope scope;
            if (Record(owner)) ::PostMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        });
    }
    return qm;
}

void FillQMenu(QMenu* qm, HMENU menu, HWND owner, bool sys) {
    for (QAction* a : qm->actions()) {
        // Clearing a QMenu takes submenu entries off it but does not delete the submenus, which
        // would pile up with each showing. deleteLater leaves them alive until control is back in
        // the event loop.
        if (QMenu* sub = a->menu()) sub->deleteLater();
    }
    qm->clear();
    MenuData* d = Data(menu);
    if (!d) return;
    for (size_t i = 0; i < d->items.size(); ++i) {
        const MenuItem& it = d->items[i];
        if (it.flags & MF_SEPARATOR) {
            qm->addSeparator();
            continue;
        }
        const bool enabled = !(it.flags & (MF_GRAYED | MF_DISABLED));
        if (it.flags & MF_POPUP) {
            // The position is the index in the item list, separators included, which is what the
            // owner gets in WM_INITMENUPOPUP.
            QMenu* sub = MakeQMenu(it.sub, owner, qm, sys, static_cast<int>(i), menu);
            sub->setTitle(QtText(it.text));
            QAction* a = qm->addMenu(sub);
            a->setEnabled(enabled);
            continue;
        }
        QAction* a = nullptr;
        if (it.flags & MF_OWNERDRAW) {
            auto* wa = new QWidgetAction(qm);
            wa->setDefaultWidget(new OwnerDrawItem(menu, static_cast<int>(i), owner, wa, qm));
            qm->addAction(wa);
            a = wa;
        } else {
            a = qm->addAction(QtText(it.text));
            if (it.flags & MF_CHECKED) {
                // Qt flips the mark when the item is clicked, but that lasts only until the next
                // filling: the MF_CHECKED bit in the table decides.
                a->setCheckable(true);
                a->setChecked(true);
            }
        }
        a->setEnabled(enabled);
        a->setProperty("lyId", it.id);
        // Copied, because the handler runs after this loop, when the item list may have changed.
        const UINT id = it.id;
        QObject::connect(a, &QAction::triggered, a, [owner, id, sys] {
            // The owner may be gone by the time the item is chosen, so its record is looked up
            // again. System menu choices go out as WM_SYSCOMMAND with the bare id; others as
            // WM_COMMAND with a high word of 0, which marks a menu choice.
            if (Record(owner))
                ::PostMessage(owner, sys ? WM_SYSCOMMAND : WM_COMMAND, sys ? id : MAKEWPARAM(id, 0), 0);
        });
    }
}

}  // namespace

// Without a parent menu the popup counts as outermost: it sends WM_INITMENU with its own handle
// and reports when it closes.
QMenu* BuildQMenu(HMENU menu, HWND owner, QWidget* parent) {
    return MakeQMenu(menu, owner, parent, false, 0, nullptr);
}

// Makes the bar's entries anew from the window's menu. Popups fill themselves when opened, but the
// bar's own titles and enabled states are read only here, so a change to them shows after
// DrawMenuBar or SetMenu.
void RebuildMenuBar(WindowRecord& rec) {
    QMenuBar* bar = rec.menuBar;
    if (!bar) return;
    for (QAction* a : bar->actions())
        if (QMenu* m = a->menu()) m->deleteLater();
    bar->clear();
    MenuData* d = Data(rec.menu);
    bar->setVisible(d != nullptr);
    // No menu, or one destroyed meanwhile, hides the bar, and the layout is run again for the
    // window without it.
    if (!d) {
        rec.LayoutNonClient();
        return;
    }
    HWND owner = rec.Handle();
    for (size_t i = 0; i < d->items.size(); ++i) {
        const MenuItem& it = d->items[i];
        if (it.flags & MF_SEPARATOR) continue;
        const bool enabled = !(it.flags & (MF_GRAYED | MF_DISABLED));
        if (it.flags & MF_POPUP) {
            // The index counts the skipped separators too, so it still matches the position in the
            // table. Parent menu null together with the bar's handle makes each popup of the bar
            // send WM_INITMENU naming the bar.
            QMenu* qm = MakeQMenu(it.sub, owner, bar, false, static_cast<int>(i), nullptr, rec.menu);
            qm->setTitle(QtText(it.text));
            bar->addMenu(qm)->setEnabled(enabled);
        } else {
            QAction* a = bar->addAction(QtText(it.text));
            a->setEnabled(enabled);
            const UINT id = it.id;
            QObject::connect(a, &QAction::triggered, a, [owner, id] {
                if (Record(owner)) ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
            });
        }
    }
    rec.LayoutNonClient();
}

}  // namespace ly

using ly::Data;
using ly::MenuData;
using ly::MenuItem;

// ---------------------------------------------------------------- menu functions

HMENU CreateMenu() { return ly::NewMenu(false); }
HMENU CreatePopupMenu() { return ly::NewMenu(true); }

// Destroys the submenus as well. A window that still holds the handle is not told; its next
// RebuildMenuBar finds no record and hides the bar.
BOOL DestroyMenu(HMENU menu) {
    if (!Data(menu)) return FALSE;
    ly::DestroyTree(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return Data(menu) ? TRUE : FALSE; }

// A name made by MAKEINTRESOURCE is a small number in a pointer and must not be read as a string:
// 128 becomes menus/128.txt. Text that does not parse gives null, and its error message is
// dropped.
HMENU LoadMenu(HINSTANCE, LPCTSTR name) {
    if (!name) return nullptr;
    std::string id =
        IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<std::uintptr_t>(name)) : std::string(name);
    auto bytes = ly::FindResource("menus/" + id + ".txt");
    if (!bytes) return nullptr;
    std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return ly::ParseMenuText(text, nullptr);
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCTSTR text) {
    MenuData* d = Data(menu);
    // A popup entry needs a live submenu handle. From then on the submenu belongs to this menu and
    // is destroyed with it, unless RemoveMenu takes it out first.
    if (!d || ((flags & MF_POPUP) && !Data(reinterpret_cast<HMENU>(id)))) return FALSE;
    d->items.push_back(ly::MakeItem(flags, id, text));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCTSTR text) {
    MenuData* d = Data(menu);
    if (!d || ((flags & MF_POPUP) && !Data(reinterpret_cast<HMENU>(id)))) return FALSE;
    if (flags & MF_BYPOSITION) {
        // A position past the end appends: with three items, 0xFFFFFFFF (a caller's -1) inserts at
        // 3.
        size_t at = position >= d->items.size() ? d->items.size() : position;
        d->items.insert(d->items.begin() + static_cast<std::ptrdiff_t>(at), ly::MakeItem(flags, id, text));
        return TRUE;
    }
    HMENU holder = nullptr;
    int index = -1;
    // By command the new item goes in front of the one named, in whichever submenu holds it, not
    // necessarily in MENU itself.
    if (!ly::FindItem(menu, position, MF_BYCOMMAND, &holder, &index)) return FALSE;
    MenuData* h = Data(holder);
    h->items.insert(h->items.begin() + index, ly::MakeItem(flags, id, text));
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCTSTR text) {
    MenuItem* it = ly::FindItem(menu, position, flags);
    if (!it) return FALSE;
    // MakeItem starts with the radio mark off, so it is carried over by hand. The other state bits
    // come from FLAGS alone: a check mark stays only if the caller passes MF_CHECKED again.
    const bool radio = it->radio;
    *it = ly::MakeItem(flags, id, text);
    it->radio = radio;
    return TRUE;
}

// Shared by RemoveMenu and DeleteMenu. They differ only in the submenu: the first leaves it alive
// for its handle's holder to use or destroy, the second destroys it with everything below it.
static BOOL RemoveItem(HMENU menu, UINT position, UINT flags, bool destroySub) {
    HMENU holder = nullptr;
    int index = -1;
    MenuItem* it = ly::FindItem(menu, position, flags, &holder, &index);
    if (!it) {
        // By command: a popup can be named by its submenu handle too.
        MenuData* d = Data(menu);
        if (!d || (flags & MF_BYPOSITION)) return FALSE;
        for (size_t i = 0; i < d->items.size(); ++i)
            if (d->items[i].sub && reinterpret_cast<UINT_PTR>(d->items[i].sub) == position) {
                holder = menu;
                index = static_cast<int>(i);
                it = &d->items[i];
                break;
            }
        if (!it) return FALSE;
    }
    // Read before the erase, which makes the item pointer invalid.
    HMENU sub = it->sub;
    MenuData* h = Data(holder);
    h->items.erase(h->items.begin() + index);
    if (destroySub && sub) ly::DestroyTree(sub);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, true); }

int GetMenuItemCount(HMENU menu) {
    MenuData* d = Data(menu);
    return d ? static_cast<int>(d->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
    MenuData* d = Data(menu);
    if (!d || pos < 0 || static_cast<size_t>(pos) >= d->items.size()) return 0xFFFFFFFF;
    const MenuItem& it = d->items[static_cast<size_t>(pos)];
    // A popup has no command and gives 0xFFFFFFFF, the same as a bad position, while a separator
    // gives 0.
    if (it.flags & MF_POPUP) return 0xFFFFFFFF;
    return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

HMENU GetSubMenu(HMENU menu, int pos) {
    MenuData* d = Data(menu);
    if (!d || pos < 0 || static_cast<size_t>(pos) >= d->items.size()) return nullptr;
    return d->items[static_cast<size_t>(pos)].sub;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    MenuItem* it = ly::FindItem(menu, id, flags);
    if (!it) return 0xFFFFFFFF;
    UINT s = it->flags;
    // For a popup the number of its items goes into the second byte, capped at 255 to fit:
    // MF_POPUP (0x10) with three items gives 0x310.
    if (it->sub) s |= static_cast<UINT>(std::min(255, GetMenuItemCount(it->sub))) << 8;
    return s;
}

int GetMenuString(HMENU menu, UINT id, LPTSTR buffer, int size, UINT flags) {
    MenuItem* it = ly::FindItem(menu, id, flags);
    if (!it) return 0;
    // Without a buffer this gives the full length, not counting the terminator;
    // CMenu::GetMenuString measures with it first. With a buffer the text is cut to fit and always
    // terminated: "Open" with size 3 gives "Op" and 2.
    if (!buffer || size <= 0) return static_cast<int>(it->text.size());
    size_t n = std::min<size_t>(it->text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, it->text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// CHECK carries both the new state and the way to look up ID (MF_BYPOSITION or by command). The
// result is the state before the call, MF_CHECKED or 0, with 0xFFFFFFFF for no such item.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT check) {
    MenuItem* it = ly::FindItem(menu, id, check);
    if (!it) return 0xFFFFFFFF;
    DWORD old = it->flags & MF_CHECKED;
    if (check & MF_CHECKED)
        it->flags |= MF_CHECKED;
    else
        it->flags &= ~MF_CHECKED;
    return old;
}

UINT EnableMenuItem(HMENU menu, UINT id, UINT enable) {
    MenuItem* it = ly::FindItem(menu, id, enable);
    if (!it) return 0xFFFFFFFF;
    UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
    // MF_ENABLED is 0, so passing it clears both bits. The item's other flags are kept.
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

// Marks one item of a group and unmarks the rest. With first 101, last 103 and check 102, item 102
// gets the mark, 101 and 103 lose theirs, and ids outside the range are left alone. It is TRUE
// only if the item to check was met.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    MenuData* d = Data(menu);
    if (!d) return FALSE;
    bool found = false;
    if (flags & MF_BYPOSITION) {
        for (UINT i = first; i <= last && i < d->items.size(); ++i) {
            MenuItem& it = d->items[i];
            it.radio = true;
            if (i == check)
                it.flags |= MF_CHECKED, found = true;
            else
                it.flags &= ~MF_CHECKED;
        }
        return found ? TRUE : FALSE;
    }
    // By command the group is the one list that holds the checked command; items of the same range
    // in other submenus are not touched.
    HMENU holder = ly::FindMenuWithCommand(menu, check);
    MenuData* h = holder ? Data(holder) : nullptr;
    if (!h) return FALSE;
    for (MenuItem& it : h->items) {
        if ((it.flags & (MF_POPUP | MF_SEPARATOR)) || it.id < first || it.id > last) continue;
        it.radio = true;
        if (it.id == check)
            it.flags |= MF_CHECKED, found = true;
        else
            it.flags &= ~MF_CHECKED;
    }
    return found ? TRUE : FALSE;
}

// Works in one of three ways: a script gives the answer, or without an interactive UI nothing is
// chosen, or a Qt menu is shown and waited for. With TPM_RETURNCMD the result is the command id, 0
// for none; otherwise it is TRUE whether or not something was chosen.
UINT TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (!Data(menu) || !ly::Record(owner)) return 0;
    UINT chosen = 0;
    if (ly::ScriptedInteractions* script = ly::ScriptedInteractions::Current()) {
        // Sent before the menu is described, so the recorded text shows the items as the owner has
        // just updated them.
        if (!(flags & TPM_NONOTIFY))
            ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        auto answer = script->Take("PopupMenu");
        chosen = answer ? static_cast<UINT>(answer->result) : 0;
        ly::Interaction rec;
        rec.kind = "PopupMenu";
        rec.text = ly::DescribeMenu(menu);
        rec.result = static_cast<int>(chosen);
        script->Record(std::move(rec));
    } else if (!ly::IsInteractiveUi() || !QApplication::instance()) {
        if (!(flags & TPM_NONOTIFY))
            ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    } else {
        QMenu* qm = ly::MakeQMenu(menu, owner, nullptr, false, 0, nullptr);
        // Choices come back here instead of as posted commands.
        QAction* a = qm->exec(QPoint(x, y));
        if (a) {
            QVariant id = a->property("lyId");
            // Dismissing the menu gives no action at all, and chosen stays 0.
            chosen = id.isValid() ? id.toUInt() : 0;
        }
        delete qm;
        // The menu's own trigger already posted the command; take it back when asked to return it.
        if (chosen && (flags & (TPM_RETURNCMD | TPM_NONOTIFY))) {
            MSG m;
            ::PeekMessage(&m, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE);
        }
        return (flags & TPM_RETURNCMD) ? chosen : TRUE;
    }
    if (flags & TPM_RETURNCMD) return chosen;
    // Reached only without a Qt menu, whose branch returned above. No QAction has posted the
    // scripted choice, so it is posted here.
    if (chosen && !(flags & TPM_NONOTIFY)) ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

// ---------------------------------------------------------------- windows and menus

HMENU GetMenu(HWND hwnd) {
    ly::WindowRecord* r = ly::Record(hwnd);
    // A window with a parent has no menu bar here, and SetMenu refuses it likewise.
    return r && !r->parent ? r->menu : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    ly::WindowRecord* r = ly::Record(hwnd);
    if (!r || r->parent || (menu && !Data(menu))) return FALSE;
    r->menu = menu;
    // The bar widget is made once, with the first menu, and then reused; a null menu only hides
    // it. Turning the native bar off keeps it inside the window on desktops that would move it to
    // a shared bar. The menu set before is not destroyed.
    if (!r->menuBar && menu && r->nc) {
        r->menuBar = new QMenuBar(r->nc);
        r->menuBar->setNativeMenuBar(false);
    }
    ly::RebuildMenuBar(*r);
    r->NotifyGeometry();
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
    ly::WindowRecord* r = ly::Record(hwnd);
    if (!r) return FALSE;
    ly::RebuildMenuBar(*r);
    r->NotifyGeometry();
    return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    ly::WindowRecord* r = ly::Record(hwnd);
    if (!r) return nullptr;
    // Reverting drops the changed copy and gives null; the next plain call builds a fresh default
    // menu.
    if (revert) {
        if (r->systemMenu) ::DestroyMenu(r->systemMenu);
        r->systemMenu = nullptr;
        return nullptr;
    }
    // The handle is checked against the table too, since the menu may have been destroyed through
    // it. Tool windows get just Move, Size and Close.
    if (!r->systemMenu || !Data(r->systemMenu)) {
        HMENU m = ::CreatePopupMenu();
        const bool tool = r->exStyle & WS_EX_TOOLWINDOW;
        if (!tool) ::AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
        ::AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
        ::AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
        if (!tool) {
            ::AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
            ::AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
        }
        ::AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        ::AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
        r->systemMenu = m;
    }
    return r->systemMenu;
}

// ---------------------------------------------------------------- accelerators

HACCEL LoadAccelerators(HINSTANCE, LPCTSTR name) {
    if (!name) return nullptr;
    std::string id =
        IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<std::uintptr_t>(name)) : std::string(name);
    auto bytes = ly::FindResource("accelerators/" + id + ".tsv");
    if (!bytes) return nullptr;
    std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return ly::ParseAcceleratorText(text, nullptr);
}

// Copies the entries, so the caller's array may go afterwards. A count of 0 is allowed even with a
// null pointer.
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    if (count < 0 || (count > 0 && !entries)) return nullptr;
    auto t = std::make_unique<ly::AccelTable>();
    t->entries.assign(entries, entries + count);
    std::uintptr_t token = (ly::g_nextAccel += 8);
    ly::Accels()[token] = std::move(t);
    return reinterpret_cast<HACCEL>(token);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    return ly::Accels().erase(reinterpret_cast<std::uintptr_t>(table)) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL table, LPACCEL entries, int count) {
    ly::AccelTable* t = ly::AccelData(table);
    if (!t) return 0;
    const int n = static_cast<int>(t->entries.size());
    // A null buffer asks for the size. Otherwise at most COUNT entries are copied, and a negative
    // count copies none.
    if (!entries) return n;
    const int copied = std::min(n, std::max(0, count));
    std::copy(t->entries.begin(), t->entries.begin() + copied, entries);
    return copied;
}

// Turns a key press into WM_COMMAND for the first entry that matches. A result of 1 means the key
// is used up and the caller should not dispatch it further; 0 means it is an ordinary message.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg) {
    ly::AccelTable* t = ly::AccelData(table);
    if (!t || !msg || !ly::Record(hwnd)) return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // WM_SYSKEYDOWN itself counts as Alt being held, whatever the key state says.
    const bool alt = GetKeyState(VK_MENU) < 0 || msg->message == WM_SYSKEYDOWN;
    for (const ACCEL& a : t->entries) {
        if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam) continue;
        // The modifiers must match exactly: an entry for Ctrl+S does not answer Ctrl+Shift+S, so
        // both can be in one table.
        if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
            ((a.fVirt & FALT) != 0) != alt)
            continue;
        HMENU bar = ::GetMenu(hwnd);
        HMENU holder = bar ? ly::FindMenuWithCommand(bar, a.cmd) : nullptr;
        // The owner normally refreshes grayed items when a menu opens. A shortcut opens none, so
        // the same messages are sent first; otherwise the state tested below could be out of date.
        if (holder) {
            ::SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
            if (holder != bar) ::SendMessage(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(holder), 0);
            // One of those handlers may have destroyed the window. The key still counts as used.
            if (!ly::Record(hwnd)) return 1;
            UINT state = ::GetMenuState(bar, a.cmd, MF_BYCOMMAND);
            // The shortcut of a disabled item does nothing but is still swallowed. When the
            // command does go out, a high word of 1 marks it as coming from an accelerator, where
            // a menu choice has 0.
            if (state != 0xFFFFFFFF && (state & (MF_GRAYED | MF_DISABLED))) return 1;
        }
        ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- CMenu

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu() {
    // Only the link from the table is cut. The menu itself stays until DestroyMenu is called on it
    // or on a menu that holds it.
    if (!m_hMenu) return;
    if (MenuData* d = Data(m_hMenu); d && d->permanent == this) d->permanent = nullptr;
}

// Gives the attached object if there is one, else a temporary that is made once and reused, so
// repeated calls return the same pointer. The temporary belongs to the menu: callers must not
// delete it, nor keep it after the menu is destroyed.
CMenu* CMenu::FromHandle(HMENU handle) {
    MenuData* d = Data(handle);
    if (!d) return nullptr;
    if (d->permanent) return d->permanent;
    if (!d->temporary) {
        d->temporary = std::make_unique<CMenu>();
        d->temporary->m_hMenu = handle;
    }
    return d->temporary.get();
}

BOOL CMenu::Attach(HMENU handle) {
    MenuData* d = Data(handle);
    // One object per menu and one menu per object: either side being taken refuses the call and
    // changes nothing.
    if (!d || m_hMenu || d->permanent) return FALSE;
    d->permanent = this;
    m_hMenu = handle;
    return TRUE;
}

// Gives the handle back without destroying the menu; from here on the caller has to see to it.
HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    if (MenuData* d = Data(h); d && d->permanent == this) d->permanent = nullptr;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCE(id)); }

BOOL CMenu::LoadMenu(LPCTSTR name) {
    HMENU h = ::LoadMenu(nullptr, name);
    if (!h) return FALSE;
    // An object that already has a menu cannot take another, so the one just loaded is destroyed
    // rather than left in the table without an owner.
    if (!Attach(h)) {
        ::DestroyMenu(h);
        return FALSE;
    }
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    // Detaching first leaves the object empty and ready for another menu, whatever the destruction
    // returns.
    HMENU h = Detach();
    return h ? ::DestroyMenu(h) : FALSE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR text) {
    return ::AppendMenu(m_hMenu, flags, id, text);
}
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, LPCTSTR text) {
    return ::InsertMenu(m_hMenu, position, flags, id, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, LPCTSTR text) {
    return ::ModifyMenu(m_hMenu, position, flags, id, text);
}
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
// For a menu that is not there, the -1 of the global function comes out as 0xFFFFFFFF.
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int pos) const { return ::GetMenuItemID(m_hMenu, pos); }
UINT CMenu::GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }

int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
    // The first call measures and the second copies, with one extra character for the terminator
    // that the resize then cuts off. An item that is missing gives an empty text and 0.
    int n = ::GetMenuString(m_hMenu, id, nullptr, 0, flags);
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    n = ::GetMenuString(m_hMenu, id, buf.data(), n + 1, flags);
    buf.resize(static_cast<size_t>(n));
    text = buf;
    return n;
}

int CMenu::GetMenuString(UINT id, LPTSTR buffer, int size, UINT flags) const {
    return ::GetMenuString(m_hMenu, id, buffer, size, flags);
}

// An item without a submenu has a null handle, for which FromHandle gives null.
CMenu* CMenu::GetSubMenu(int pos) const { return FromHandle(::GetSubMenu(m_hMenu, pos)); }
UINT CMenu::CheckMenuItem(UINT id, UINT check) { return ::CheckMenuItem(m_hMenu, id, check); }
UINT CMenu::EnableMenuItem(UINT id, UINT enable) { return ::EnableMenuItem(m_hMenu, id, enable); }
BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags) {
    return ::CheckMenuRadioItem(m_hMenu, first, last, check, flags);
}

// With TPM_RETURNCMD the BOOL is really the chosen command id, so compare it with ids rather than
// with TRUE.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
    return static_cast<BOOL>(
        ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect));
}
