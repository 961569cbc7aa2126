/*
 * Turns the text of a dialog layout into a DialogTemplate whose sizes are still dialog units; no
 * window is made here. LoadDialogTemplate fetches the resource by id and hands its text to
 * ParseDialogLayout, which goes line by line, takes the first word as the statement and sends the
 * rest through SplitFields and NumberField, or through ParseStyle for styles. Style names are
 * looked up in one constant table behind StyleConstant. The first error ends the parse: the
 * helpers fill in a message, the parser puts the line number before it, and the caller gets
 * nullopt instead of a half-filled layout.
 */
#include "platform/dialog_template.h"

#include <cctype>
#include <charconv>
#include <map>

#include "platform/controls.h"
#include "platform/resources.h"

namespace ly {
namespace {

// The # operator takes the argument's spelling before any macro expansion, so the key is the name
// as a layout writes it and the value is the constant itself; the two cannot drift apart.
#define LY_STYLE(name) \
    { #name, static_cast < DWORD>(name) }
// Built once, at the first call, and constant afterwards. std::less<> lets find() take a
// string_view without making a std::string for it. Window, dialog and control styles share this
// one table, so a lookup does not check that a name suits the place it is used in: a BS_ name in a
// dialog's STYLE line is accepted and its bits are set.
const std::map<std::string, DWORD, std::less<>>& Styles() {
    static const std::map<std::string, DWORD, std::less<>> table = {
        LY_STYLE(WS_OVERLAPPED),
        LY_STYLE(WS_POPUP),
        LY_STYLE(WS_CHILD),
        LY_STYLE(WS_MINIMIZE),
        LY_STYLE(WS_VISIBLE),
        LY_STYLE(WS_DISABLED),
        LY_STYLE(WS_CLIPSIBLINGS),
        LY_STYLE(WS_CLIPCHILDREN),
        LY_STYLE(WS_MAXIMIZE),
        LY_STYLE(WS_CAPTION),
        LY_STYLE(WS_BORDER),
        LY_STYLE(WS_DLGFRAME),
        LY_STYLE(WS_VSCROLL),
        LY_STYLE(WS_HSCROLL),
        LY_STYLE(WS_SYSMENU),
        LY_STYLE(WS_THICKFRAME),
        LY_STYLE(WS_GROUP),
        LY_STYLE(WS_TABSTOP),
        LY_STYLE(WS_MINIMIZEBOX),
        LY_STYLE(WS_MAXIMIZEBOX),
        LY_STYLE(WS_OVERLAPPEDWINDOW),
        LY_STYLE(WS_POPUPWINDOW),
        LY_STYLE(WS_EX_DLGMODALFRAME),
        LY_STYLE(WS_EX_NOPARENTNOTIFY),
        LY_STYLE(WS_EX_TOPMOST),
        LY_STYLE(WS_EX_ACCEPTFILES),
        LY_STYLE(WS_EX_TRANSPARENT),
        LY_STYLE(WS_EX_TOOLWINDOW),
        LY_STYLE(WS_EX_WINDOWEDGE),
        LY_STYLE(WS_EX_CLIENTEDGE),
        LY_STYLE(WS_EX_CONTEXTHELP),
        LY_STYLE(WS_EX_STATICEDGE),
        LY_STYLE(WS_EX_APPWINDOW),
        LY_STYLE(DS_ABSALIGN),
        LY_STYLE(DS_SYSMODAL),
        LY_STYLE(DS_3DLOOK),
        LY_STYLE(DS_FIXEDSYS),
        LY_STYLE(DS_NOFAILCREATE),
        LY_STYLE(DS_LOCALEDIT),
        LY_STYLE(DS_SETFONT),
        LY_STYLE(DS_MODALFRAME),
        LY_STYLE(DS_NOIDLEMSG),
        LY_STYLE(DS_SETFOREGROUND),
        LY_STYLE(DS_CONTROL),
        LY_STYLE(DS_CENTER),
        LY_STYLE(DS_CENTERMOUSE),
        LY_STYLE(DS_CONTEXTHELP),
        LY_STYLE(DS_SHELLFONT),
        LY_STYLE(BS_PUSHBUTTON),
        LY_STYLE(BS_DEFPUSHBUTTON),
        LY_STYLE(BS_CHECKBOX),
        LY_STYLE(BS_AUTOCHECKBOX),
        LY_STYLE(BS_RADIOBUTTON),
        LY_STYLE(BS_3STATE),
        LY_STYLE(BS_AUTO3STATE),
        LY_STYLE(BS_GROUPBOX),
        LY_STYLE(BS_USERBUTTON),
        LY_STYLE(BS_AUTORADIOBUTTON),
        LY_STYLE(BS_PUSHBOX),
        LY_STYLE(BS_OWNERDRAW),
        LY_STYLE(BS_LEFTTEXT),
        LY_STYLE(BS_RIGHTBUTTON),
        LY_STYLE(BS_TEXT),
        LY_STYLE(BS_ICON),
        LY_STYLE(BS_BITMAP),
        LY_STYLE(BS_LEFT),
        LY_STYLE(BS_RIGHT),
        LY_STYLE(BS_CENTER),
        LY_STYLE(BS_TOP),
        LY_STYLE(BS_BOTTOM),
        LY_STYLE(BS_VCENTER),
        LY_STYLE(BS_PUSHLIKE),
        LY_STYLE(BS_MULTILINE),
        LY_STYLE(BS_NOTIFY),
        LY_STYLE(BS_FLAT),
        LY_STYLE(SS_LEFT),
        LY_STYLE(SS_CENTER),
        LY_STYLE(SS_RIGHT),
        LY_STYLE(SS_ICON),
        LY_STYLE(SS_BLACKRECT),
        LY_STYLE(SS_GRAYRECT),
        LY_STYLE(SS_WHITERECT),
        LY_STYLE(SS_BLACKFRAME),
        LY_STYLE(SS_GRAYFRAME),
        LY_STYLE(SS_WHITEFRAME),
        LY_STYLE(SS_SIMPLE),
        LY_STYLE(SS_LEFTNOWORDWRAP),
        LY_STYLE(SS_OWNERDRAW),
        LY_STYLE(SS_BITMAP),
        LY_STYLE(SS_ETCHEDHORZ),
        LY_STYLE(SS_ETCHEDVERT),
        LY_STYLE(SS_ETCHEDFRAME),
        LY_STYLE(SS_NOPREFIX),
        LY_STYLE(SS_NOTIFY),
        LY_STYLE(SS_CENTERIMAGE),
        LY_STYLE(SS_RIGHTJUST),
        LY_STYLE(SS_SUNKEN),
        LY_STYLE(SS_ENDELLIPSIS),
        LY_STYLE(ES_LEFT),
        LY_STYLE(ES_CENTER),
        LY_STYLE(ES_RIGHT),
        LY_STYLE(ES_MULTILINE),
        LY_STYLE(ES_UPPERCASE),
        LY_STYLE(ES_LOWERCASE),
        LY_STYLE(ES_PASSWORD),
        LY_STYLE(ES_AUTOVSCROLL),
        LY_STYLE(ES_AUTOHSCROLL),
        LY_STYLE(ES_NOHIDESEL),
        LY_STYLE(ES_OEMCONVERT),
        LY_STYLE(ES_READONLY),
        LY_STYLE(ES_WANTRETURN),
        LY_STYLE(ES_NUMBER),
        LY_STYLE(CBS_SIMPLE),
        LY_STYLE(CBS_DROPDOWN),
        LY_STYLE(CBS_DROPDOWNLIST),
        LY_STYLE(CBS_OWNERDRAWFIXED),
        LY_STYLE(CBS_OWNERDRAWVARIABLE),
        LY_STYLE(CBS_AUTOHSCROLL),
        LY_STYLE(CBS_OEMCONVERT),
        LY_STYLE(CBS_SORT),
        LY_STYLE(CBS_HASSTRINGS),
        LY_STYLE(CBS_NOINTEGRALHEIGHT),
        LY_STYLE(CBS_DISABLENOSCROLL),
        LY_STYLE(CBS_UPPERCASE),
        LY_STYLE(CBS_LOWERCASE),
        LY_STYLE(LBS_NOTIFY),
        LY_STYLE(LBS_SORT),
        LY_STYLE(LBS_NOREDRAW),
        LY_STYLE(LBS_MULTIPLESEL),
        LY_STYLE(LBS_OWNERDRAWFIXED),
        LY_STYLE(LBS_OWNERDRAWVARIABLE),
        LY_STYLE(LBS_HASSTRINGS),
        LY_STYLE(LBS_USETABSTOPS),
        LY_STYLE(LBS_NOINTEGRALHEIGHT),
        LY_STYLE(LBS_MULTICOLUMN),
        LY_STYLE(LBS_WANTKEYBOARDINPUT),
        LY_STYLE(LBS_EXTENDEDSEL),
        LY_STYLE(LBS_DISABLENOSCROLL),
        LY_STYLE(LBS_NODATA),
        LY_STYLE(LBS_NOSEL),
        LY_STYLE(LBS_STANDARD),
        LY_STYLE(LVS_ICON),
        LY_STYLE(LVS_REPORT),
        LY_STYLE(LVS_SMALLICON),
        LY_STYLE(LVS_LIST),
        LY_STYLE(LVS_SINGLESEL),
        LY_STYLE(LVS_SHOWSELALWAYS),
        LY_STYLE(LVS_SORTASCENDING),
        LY_STYLE(LVS_SORTDESCENDING),
        LY_STYLE(LVS_SHAREIMAGELISTS),
        LY_STYLE(LVS_NOLABELWRAP),
        LY_STYLE(LVS_AUTOARRANGE),
        LY_STYLE(LVS_EDITLABELS),
        LY_STYLE(LVS_OWNERDATA),
        LY_STYLE(LVS_NOSCROLL),
        LY_STYLE(LVS_OWNERDRAWFIXED),
        LY_STYLE(LVS_NOCOLUMNHEADER),
        LY_STYLE(LVS_NOSORTHEADER),
        LY_STYLE(TCS_TABS),
        LY_STYLE(TCS_BUTTONS),
        LY_STYLE(TCS_MULTILINE),
        LY_STYLE(TCS_FIXEDWIDTH),
        LY_STYLE(TCS_FOCUSNEVER),
        LY_STYLE(PBS_SMOOTH),
        LY_STYLE(PBS_VERTICAL),
        LY_STYLE(TBS_AUTOTICKS),
        LY_STYLE(TBS_VERT),
        LY_STYLE(TBS_HORZ),
        LY_STYLE(TBS_TOP),
        LY_STYLE(TBS_BOTTOM),
        LY_STYLE(TBS_LEFT),
        LY_STYLE(TBS_RIGHT),
        LY_STYLE(TBS_BOTH),
        LY_STYLE(TBS_NOTICKS),
        LY_STYLE(TBS_NOTHUMB),
        LY_STYLE(TBS_DOWNISLEFT),
        LY_STYLE(TBS_REVERSED),
        LY_STYLE(UDS_WRAP),
        LY_STYLE(UDS_SETBUDDYINT),
        LY_STYLE(UDS_ALIGNRIGHT),
        LY_STYLE(UDS_ALIGNLEFT),
        LY_STYLE(UDS_AUTOBUDDY),
        LY_STYLE(UDS_ARROWKEYS),
        LY_STYLE(UDS_HORZ),
        LY_STYLE(UDS_NOTHOUSANDS),
        LY_STYLE(UDS_HOTTRACK),
        LY_STYLE(SBS_HORZ),
        LY_STYLE(SBS_VERT),
        LY_STYLE(SBS_SIZEBOX),
    };
    return table;
}
#undef LY_STYLE

// Returns a view into the caller's buffer, so it lives no longer than that buffer. It also strips
// the '\r' that a file with CRLF line ends leaves before each '\n'. The casts are needed because
// std::isspace is undefined for a negative char, which bytes above 0x7F can be.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Reads a whole field as one integer: an optional sign, then decimal or 0x digits, so "-0x10"
// gives -16. The magnitude may go up to 0xFFFFFFFF, enough for a full DWORD of style bits; callers
// that need less narrow the range themselves.
std::optional<long long> Number(std::string_view s) {
    s = Trim(s);
    bool neg = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // Needs at least one character after the prefix. A bare "0x" stays decimal, where from_chars
    // stops at the 'x' and the check for leftover characters rejects it.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    unsigned long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // from_chars succeeds on a leading run of digits, so the end pointer has to be compared too;
    // otherwise "12a" would pass as 12. The limit also keeps the negation below within long long.
    if (ec != std::errc() || p != s.data() + s.size() || v > 0xFFFFFFFFull) return std::nullopt;
    return neg ? -static_cast<long long>(v) : static_cast<long long>(v);
}

// The fields of a statement, split at commas outside quotes; quoted fields come unescaped with
// QUOTED set.
struct Field {
    std::string text;
    // Tells the text "12" from the number 12: NumberField refuses a quoted field, while captions,
    // faces and control texts require one.
    bool quoted = false;
};

// Makes one pass over S and pushes a field at each comma and once more at the end. Empty input
// therefore gives one empty field, not none, and a trailing comma adds an empty last field. For
// example BUTTON, 1, "OK, go" gives three fields, the comma inside the quotes being part of the
// third.
bool SplitFields(std::string_view s, std::vector<Field>& out, std::string& error) {
    out.clear();
    Field cur;
    bool any = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            // Spaces between the comma and the opening quote have been collected in cur.text by
            // now; they are allowed and dropped by the clear() below. Other characters, as in
            // abc"OK", are an error.
            if (any && !Trim(cur.text).empty()) {
                error = "text after a field";
                return false;
            }
            cur.text.clear();
            cur.quoted = true;
            std::size_t j = i + 1;
            for (; j < s.size() && s[j] != '"'; ++j) {
                // The character after a backslash is consumed here, so an escaped quote does not
                // end the loop. Besides n, r and t an escaped character stands for itself, which
                // covers \" and \\.
                if (s[j] == '\\' && j + 1 < s.size()) {
                    ++j;
                    switch (s[j]) {
                        case 'n':
                            cur.text.push_back('\n');
                            break;
                        case 'r':
                            cur.text.push_back('\r');
                            break;
                        case 't':
                            cur.text.push_back('\t');
                            break;
                        default:
                            cur.text.push_back(s[j]);
                            break;
                    }
                } else {
                    cur.text.push_back(s[j]);
                }
            }
            if (j >= s.size()) {
                error = "text without its closing quote";
                return false;
            }
            // Leaves i on the closing quote; the loop's ++i then steps past it.
            i = j;
            any = true;
            continue;
        }
        if (c == ',') {
            // Spaces around an unquoted field are dropped; those inside quotes belong to the text
            // and stay.
            if (!cur.quoted) cur.text = std::string(Trim(cur.text));
            out.push_back(cur);
            cur = Field();
            any = false;
            continue;
        }
        // Between a closing quote and the next comma nothing but white space may stand.
        if (cur.quoted) {
            if (!std::isspace(static_cast<unsigned char>(c))) {
                error = "text after a quoted field";
                return false;
            }
            continue;
        }
        cur.text.push_back(c);
        any = true;
    }
    // The last field has no comma behind it, so it is finished here in the same way.
    if (!cur.quoted) cur.text = std::string(Trim(cur.text));
    out.push_back(cur);
    return true;
}

// Accepts -32768 to 65535, that is, what fits 16 bits read either as signed or as unsigned. The
// value is not wrapped: 0xFFFF comes out as 65535, not -1. On failure OUT is left alone and ERROR
// names the field through WHAT.
bool NumberField(const Field& f, int& out, std::string& error, const char* what) {
    auto v = f.quoted ? std::nullopt : Number(f.text);
    if (!v || *v < -0x8000 || *v > 0xFFFF) {
        error = std::string("bad ") + what + " \"" + f.text + "\"";
        return false;
    }
    out = static_cast<int>(*v);
    return true;
}

}  // namespace

// Returns the first match in file order, so with an id that several controls share, such as -1,
// the later ones are not found this way. The pointer goes into items and is invalid once that
// vector is changed or destroyed.
const DialogItemTemplate* DialogTemplate::Item(int itemId) const {
    for (const DialogItemTemplate& i : items)
        if (i.id == itemId) return &i;
    return nullptr;
}

// The name must match exactly, including case and without surrounding spaces; ParseStyle trims its
// terms before asking.
std::optional<DWORD> StyleConstant(std::string_view name) {
    auto it = Styles().find(name);
    if (it == Styles().end()) return std::nullopt;
    return it->second;
}

// Applies the terms from left to right, so a later one overrides an earlier one. With START =
// WS_CHILD | WS_VISIBLE, "NOT WS_VISIBLE | WS_TABSTOP" gives WS_CHILD | WS_TABSTOP. ERROR may be
// null.
std::optional<DWORD> ParseStyle(std::string_view expression, DWORD start, std::string* error) {
    DWORD v = start;
    std::size_t pos = 0;
    while (pos <= expression.size()) {
        std::size_t bar = expression.find('|', pos);
        if (bar == std::string_view::npos) bar = expression.size();
        std::string_view term = Trim(expression.substr(pos, bar - pos));
        pos = bar + 1;
        if (term.empty()) {
            // pos - 1 equals bar here, so this holds just for an expression of length zero, which
            // returns START unchanged. An empty term elsewhere, as in "WS_CHILD |" or "WS_CHILD ||
            // WS_GROUP", is an error; the loop runs while pos <= size so that the one after a
            // final '|' is seen.
            if (bar == expression.size() && pos - 1 == 0) break;  // empty expression
            if (error) *error = "empty term in style \"" + std::string(expression) + "\"";
            return std::nullopt;
        }
        bool remove = false;
        // The space is part of the match, so "NOT" alone is looked up as a name and fails. As the
        // term is already trimmed and longer than four characters, something is left after the cut
        // and term[0] below exists.
        if (term.size() > 4 && term.substr(0, 4) == "NOT ") {
            remove = true;
            term = Trim(term.substr(4));
        }
        std::optional<DWORD> value;
        // A sign is not a digit, so "-1" goes to the name lookup and is refused there. Number's
        // upper limit makes the cast to DWORD lossless.
        if (std::isdigit(static_cast<unsigned char>(term[0]))) {
            if (auto n = Number(term); n && *n >= 0) value = static_cast<DWORD>(*n);
        } else {
            value = StyleConstant(term);
        }
        if (!value) {
            if (error) *error = "unknown style \"" + std::string(term) + "\"";
            return std::nullopt;
        }
        // NOT clears every bit of the value: "NOT DS_SHELLFONT" removes 0x48, both DS_SETFONT and
        // DS_FIXEDSYS.
        v = remove ? (v & ~*value) : (v | *value);
        if (bar == expression.size()) break;
    }
    return v;
}

// Statements may come in any order and are matched by exact case. A repeated one replaces the
// earlier value, except CONTROL, which adds another item.
std::optional<DialogTemplate> ParseDialogLayout(std::string_view text, std::string* errorOut) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    bool haveId = false, haveSize = false;
    // Stays empty until a helper fails, and each failure returns at once. The checks below use
    // that: an empty error means the field count or a range was wrong, so they supply a general
    // message instead.
    std::string error;
    int lineNo = 0;
    std::vector<Field> f;
    auto fail = [&](const std::string& what) -> std::optional<DialogTemplate> {
        if (errorOut) *errorOut = "line " + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        // A '#' starts a comment just at the start of a line; further on it is part of the
        // statement.
        if (line.empty() || line[0] == '#') {
            if (end == text.size()) break;
            continue;
        }
        std::size_t sp = 0;
        while (sp < line.size() && !std::isspace(static_cast<unsigned char>(line[sp]))) ++sp;
        const std::string_view key = line.substr(0, sp);
        const std::string_view rest = Trim(line.substr(sp));
        // Starts from 0, so STYLE replaces the default set above instead of adding to it, and a
        // STYLE line with nothing after it gives 0.
        if (key == "STYLE" || key == "EXSTYLE") {
            auto v = ParseStyle(rest, 0, &error);
            if (!v) return fail(error);
            (key == "STYLE" ? t.style : t.exStyle) = *v;
        } else {
            if (!SplitFields(rest, f, error)) return fail(error);
            if (key == "DIALOG") {
                int id = 0;
                // The count is tested first so that f[0] is known to be the sole field. An id of 0
                // passes NumberField, hence the extra test.
                if (f.size() != 1 || !NumberField(f[0], id, error, "dialog id") || id <= 0)
                    return fail(error.empty() ? "DIALOG takes one id" : error);
                t.id = static_cast<UINT>(id);
                haveId = true;
            } else if (key == "CAPTION") {
                if (f.size() != 1 || !f[0].quoted) return fail("CAPTION takes one text");
                t.caption = f[0].text;
            } else if (key == "SIZE" || key == "POSITION") {
                int a = 0, b = 0;
                if (f.size() != 2 || !NumberField(f[0], a, error, "number") ||
                    !NumberField(f[1], b, error, "number"))
                    return fail(error.empty() ? std::string(key) + " takes two numbers" : error);
                if (key == "SIZE") {
                    t.cx = a, t.cy = b, haveSize = true;
                } else {
                    // The flag is needed because POSITION 0, 0 would otherwise look the same as no
                    // POSITION at all.
                    t.x = a, t.y = b, t.positioned = true;
                }
            } else if (key == "FONT") {
                int size = 0;
                if (f.size() != 2 || !NumberField(f[0], size, error, "point size") || !f[1].quoted ||
                    size <= 0)
                    return fail(error.empty() ? "FONT takes a point size and a face" : error);
                t.pointSize = size;
                t.face = f[1].text;
            } else if (key == "CONTROL") {
                if (f.size() < 7 || f.size() > 9) return fail("CONTROL takes 7 to 9 fields");
                DialogItemTemplate item;
                // The class name is stored as written; whether such a window class exists is not
                // checked here.
                if (f[0].quoted || f[0].text.empty()) return fail("CONTROL needs a window class");
                item.className = f[0].text;
                if (!NumberField(f[1], item.id, error, "control id")) return fail(error);
                // A control without a text still has to write "" to keep the fields in their
                // places.
                if (!f[2].quoted) return fail("the control's text must be quoted");
                item.text = f[2].text;
                if (!NumberField(f[3], item.x, error, "x") || !NumberField(f[4], item.y, error, "y") ||
                    !NumberField(f[5], item.cx, error, "width") ||
                    !NumberField(f[6], item.cy, error, "height"))
                    return fail(error);
                // The eighth field is applied on top of these two flags, unlike a dialog's STYLE.
                // If it is left empty, as in "14, , WS_EX_CLIENTEDGE", ParseStyle returns them
                // unchanged, so an extended style can be given alone.
                DWORD style = WS_CHILD | WS_VISIBLE;
                if (f.size() >= 8) {
                    auto v = ParseStyle(f[7].text, style, &error);
                    if (!v) return fail(error);
                    style = *v;
                }
                item.style = style;
                if (f.size() == 9) {
                    auto v = ParseStyle(f[8].text, 0, &error);
                    if (!v) return fail(error);
                    item.exStyle = *v;
                }
                t.items.push_back(std::move(item));
            } else {
                return fail("unknown statement \"" + std::string(key) + "\"");
            }
        }
        if (end == text.size()) break;
    }
    // Only the id and the size have no usable default. These can be judged once all lines are
    // read, so the message carries the number of the last line.
    if (!haveId) return fail("no DIALOG statement");
    if (!haveSize) return fail("no SIZE statement");
    return t;
}

// For id 305 this reads "dialogs/305.txt". A missing resource, a parse error and a mismatched id
// all give nullopt; ERROR tells them apart.
std::optional<DialogTemplate> LoadDialogTemplate(UINT id, std::string* error) {
    const std::string name = "dialogs/" + std::to_string(id) + ".txt";
    auto bytes = FindResource(name);
    if (!bytes) {
        if (error) *error = "no dialog layout " + name;
        return std::nullopt;
    }
    // The template keeps its own strings, so this copy may go away on return.
    std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto t = ParseDialogLayout(text, error);
    // When parsing failed, t is empty and the parser's message is passed on untouched. A file
    // 305.txt whose DIALOG line says 306 is refused.
    if (t && t->id != id) {
        if (error) *error = name + " names dialog " + std::to_string(t->id);
        return std::nullopt;
    }
    return t;
}

}  // namespace ly
