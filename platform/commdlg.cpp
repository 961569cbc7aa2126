// The common dialogs: the window system's file, folder, colour and font dialogs, and their
// answers by test scripts.
#include "platform/commdlg.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/gdi_private.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace ly {
namespace {

// Cleared when a file, colour or font dialog starts and set by Fill, so after a failed file dialog
// zero means there was no error, as when the user cancelled.
thread_local DWORD t_lastError = 0;

// Falls back to the active window when the handle is null, is not known or has no widget.
QWidget* OwnerWidget(HWND owner) {
    if (MessageTarget* t = owner ? MessageTarget::FromHandle(owner) : nullptr)
        if (auto* w = static_cast<QWidget*>(t->NativeWidget())) return w;
    return QApplication::activeWindow();
}

// Any current script keeps real dialogs from opening, even in an interactive run; so does a
// missing QApplication, which widgets need.
bool Headless(ScriptedInteractions* script) {
    return script || !IsInteractiveUi() || !QApplication::instance();
}

// Does nothing without a script. Cancelled dialogs are recorded too, with the errors gathered from
// their steps.
void RecordAnswer(ScriptedInteractions* script, const std::string& kind, const std::string& text,
                  const std::string& caption, int result, const std::string& error) {
    if (!script) return;
    Interaction rec;
    rec.kind = kind;
    rec.text = text;
    rec.caption = caption;
    rec.result = result;
    rec.error = error;
    script->Record(std::move(rec));
}

// ---------------------------------------------------------------- files

struct Filter {
    std::string description;
    std::vector<std::string> patterns;
};

// Reads pairs of zero-ended strings up to an empty one: "MIDI\0*.mid;*.midi\0\0" gives the
// description "MIDI" with the patterns "*.mid" and "*.midi".
std::vector<Filter> Filters(LPCTSTR list) {
    std::vector<Filter> out;
    if (!list) return out;
    for (const char* p = list; *p;) {
        Filter f;
        f.description = p;
        p += f.description.size() + 1;
        // A description with no patterns after it is dropped, as the list has ended.
        if (!*p) break;
        std::string pats = p;
        p += pats.size() + 1;
        size_t start = 0;
        // START may equal the size once, after a trailing semicolon; the empty piece found there
        // is skipped and the next START ends the loop.
        while (start <= pats.size()) {
            size_t semi = pats.find(';', start);
            if (semi == std::string::npos) semi = pats.size();
            std::string one = pats.substr(start, semi - start);
            while (!one.empty() && one.front() == ' ') one.erase(0, 1);
            while (!one.empty() && one.back() == ' ') one.pop_back();
            if (!one.empty()) f.patterns.push_back(one);
            start = semi + 1;
        }
        out.push_back(f);
    }
    return out;
}

// The names in the file-name text: several in double quotes, or the whole text as one name.
std::vector<std::string> SplitNames(const std::string& text) {
    std::vector<std::string> out;
    if (text.find('"') == std::string::npos) {
        std::string t = text;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        while (!t.empty() && t.front() == ' ') t.erase(0, 1);
        if (!t.empty()) out.push_back(t);
        return out;
    }
    // Takes what stands between each pair of quotes, so "a.mid" "b.mid" gives two names. Text
    // outside the quotes is ignored, an empty pair is skipped and an unclosed quote ends the
    // search.
    for (size_t i = 0; i < text.size();) {
        const size_t a = text.find('"', i);
        if (a == std::string::npos) break;
        const size_t b = text.find('"', a + 1);
        if (b == std::string::npos) break;
        if (b > a + 1) out.push_back(text.substr(a + 1, b - a - 1));
        i = b + 1;
    }
    return out;
}

// Looks at the last path component alone, so a dot in a folder's name does not count. Neither
// ".profile" nor "song." has an extension by this test.
bool HasExtension(const std::string& name) {
    const std::string file = fs::path(name).filename().string();
    const size_t dot = file.rfind('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < file.size();
}

// What the dialog's fields hold while it runs. The filter index counts from 1, as in OPENFILENAME;
// script steps count from 0.
struct FileState {
    std::string folder;
    std::string names;
    DWORD filterIndex = 1;
    bool readOnly = false;
};

// The extension a name without one takes: with a default extension set, the chosen filter's
// own ("mid" for "*.mid") when it names exactly one, else the default.
std::string DefaultExtension(const OPENFILENAME& ofn, const std::vector<Filter>& filters, DWORD filterIndex) {
    if (!ofn.lpstrDefExt || !*ofn.lpstrDefExt) return {};
    // An index outside the list goes to the caller's default, and so does a filter with several
    // patterns.
    if (filterIndex >= 1 && filterIndex <= filters.size()) {
        const std::vector<std::string>& patterns = filters[filterIndex - 1].patterns;
        if (patterns.size() == 1) {
            const std::string& first = patterns.front();
            // The part after "*." must be free of wildcards: "*.mid" gives "mid", while "*.*"
            // falls through to the default.
            if (first.size() > 2 && first.compare(0, 2, "*.") == 0 &&
                first.find_first_of("*?", 2) == std::string::npos)
                return first.substr(2);
        }
    }
    return ofn.lpstrDefExt;
}

// The dialog's checks on the chosen names, as when the user presses Open or Save. The full
// paths when they pass; otherwise the dialog stays (after its message box).
std::optional<std::vector<std::string>> Accept(bool open, const OPENFILENAME& ofn, const FileState& st,
                                               const std::vector<Filter>& filters) {
    const std::string defExt = DefaultExtension(ofn, filters, st.filterIndex);
    std::vector<std::string> names = SplitNames(st.names);
    // An empty name does nothing, with no message; the dialog just stays.
    if (names.empty()) return std::nullopt;
    if (names.size() > 1 && !(ofn.Flags & OFN_ALLOWMULTISELECT)) {
        AfxMessageBox((st.names + "\nThe file name is not valid.").c_str(), MB_ICONWARNING);
        return std::nullopt;
    }
    std::vector<std::string> paths;
    for (const std::string& n : names) {
        // Relative names are taken from the dialog's folder, not from the process's current one.
        // One name that fails a check rejects the whole choice.
        fs::path p = fs::path(n).is_absolute() ? fs::path(n) : fs::path(st.folder) / n;
        std::string path = p.lexically_normal().string();
        // Passing an error code keeps the file system calls below from throwing; a path that can't
        // be examined then counts as missing.
        std::error_code ec;
        if (!defExt.empty() && !HasExtension(path)) {
            const std::string withExt = path + "." + defExt;
            // When opening, a file that exists under the bare name wins: "song" stays "song" if it
            // is there and otherwise becomes "song.mid". When saving, the extension is added
            // either way.
            if (!open || !fs::exists(path, ec)) path = withExt;
        }
        const fs::path folder = fs::path(path).parent_path();
        // OFN_FILEMUSTEXIST asks for the folder as well, so a missing folder gets its own message
        // before the file is looked for.
        if ((ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !fs::is_directory(folder, ec)) {
            AfxMessageBox((path + "\nPath does not exist.\nCheck the path and try again.").c_str(),
                          MB_ICONWARNING);
            return std::nullopt;
        }
        if (open && (ofn.Flags & OFN_FILEMUSTEXIST) && !fs::is_regular_file(path, ec)) {
            AfxMessageBox((path + "\nFile not found.\nCheck the file name and try again.").c_str(),
                          MB_ICONWARNING);
            return std::nullopt;
        }
        // Answering no to the replacement keeps the dialog open so that another name can be given.
        if (!open && (ofn.Flags & OFN_OVERWRITEPROMPT) && !ConfirmFileReplace(path)) return std::nullopt;
        paths.push_back(path);
    }
    return paths;
}

// Writes the result into the caller's OPENFILENAME; false when its buffer is too small.
bool Fill(OPENFILENAME& ofn, const std::vector<std::string>& paths, bool readOnly) {
    // PATHS must not be empty. One path is stored whole, "/m/a.mid\0\0" with offset 3; several are
    // stored as folder and names, "/m\0a.mid\0b.mid\0\0", also with offset 3. ChosenPaths reads
    // both layouts back.
    std::string out;
    WORD offset = 0;
    if (paths.size() == 1) {
        out = paths[0];
        out.push_back('\0');
        offset = static_cast<WORD>(paths[0].size() - fs::path(paths[0]).filename().string().size());
    } else {
        const std::string folder = fs::path(paths[0]).parent_path().string();
        out = folder;
        out.push_back('\0');
        offset = static_cast<WORD>(out.size());
        for (const std::string& p : paths) {
            out += fs::path(p).filename().string();
            out.push_back('\0');
        }
    }
    // The second zero ends the list; readers of the buffer rely on it to find the last name.
    out.push_back('\0');
    if (!ofn.lpstrFile || out.size() > ofn.nMaxFile) {
        if (ofn.lpstrFile && ofn.nMaxFile >= 2) {
            // The first two bytes get the size needed, counting the closing zeros and capped at
            // 65535, so the caller can retry with a larger buffer. The path "/m/a.mid" needs 10.
            const WORD need = static_cast<WORD>(std::min<size_t>(out.size(), 0xFFFF));
            std::memcpy(ofn.lpstrFile, &need, 2);
        }
        t_lastError = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::memcpy(ofn.lpstrFile, out.data(), out.size());
    ofn.nFileOffset = offset;
    // Stays zero for several files and for a name without a dot.
    ofn.nFileExtension = 0;
    if (paths.size() == 1) {
        const std::string name = fs::path(paths[0]).filename().string();
        const size_t dot = name.rfind('.');
        // Points just past the dot: in "/m/a.mid" the name starts at 3 and its dot is at 1, so 3 +
        // 1 + 1 = 5.
        if (dot != std::string::npos) ofn.nFileExtension = static_cast<WORD>(offset + dot + 1);
        if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0) {
            // A title that is too long is cut to leave room for the zero; this is not an error.
            const size_t n = std::min<size_t>(name.size(), ofn.nMaxFileTitle - 1);
            std::memcpy(ofn.lpstrFileTitle, name.data(), n);
            ofn.lpstrFileTitle[n] = '\0';
        }
    }
    // The flag is written both ways, because the caller may have set it on entry to have the box
    // ticked.
    if (readOnly)
        ofn.Flags |= OFN_READONLY;
    else
        ofn.Flags &= ~OFN_READONLY;
    return true;
}

// Works out where the dialog starts. The folder is the current one, unless the file buffer holds
// an absolute path, and an initial directory overrides both.
FileState StartState(const OPENFILENAME& ofn) {
    FileState st;
    std::error_code ec;
    st.folder = fs::current_path(ec).string();
    std::string start = ofn.lpstrFile ? std::string(ofn.lpstrFile) : std::string();
    // Splits an absolute path into folder and name; a relative one stays whole in the name text.
    if (!start.empty() && fs::path(start).has_parent_path() && fs::path(start).is_absolute()) {
        st.folder = fs::path(start).parent_path().string();
        start = fs::path(start).filename().string();
    }
    if (ofn.lpstrInitialDir && *ofn.lpstrInitialDir) st.folder = ofn.lpstrInitialDir;
    st.names = start;
    st.filterIndex = ofn.nFilterIndex ? ofn.nFilterIndex : 1;
    st.readOnly = (ofn.Flags & OFN_READONLY) != 0;
    return st;
}

// Both ways of running the dialog, scripted steps and the Qt window, leave their result in CHOSEN.
// The filter index, the caller's buffer and the script's record are then written in one place.
BOOL RunFileDialog(bool open, OPENFILENAME* ofn) {
    t_lastError = 0;
    if (!ofn) return FALSE;
    const std::string kind = open ? "FileOpen" : "FileSave";
    const std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : (open ? "Open" : "Save As");
    FileState st = StartState(*ofn);
    const std::vector<Filter> filters = Filters(ofn->lpstrFilter);
    ScriptedInteractions* script = ScriptedInteractions::Current();
    std::optional<std::vector<std::string>> chosen;
    std::string error;
    if (Headless(script)) {
        // With no answer prepared no step runs, CHOSEN stays empty and the dialog counts as
        // cancelled.
        std::optional<DialogAnswer> answer = script ? script->TakeDialog(kind) : std::nullopt;
        if (answer) {
            for (const DialogStep& s : answer->steps) {
                using K = DialogStep::Kind;
                const bool ok = s.kind == K::Press && s.control == IDOK;
                const bool cancel = s.kind == K::Press && s.control == IDCANCEL;
                if (s.kind == K::SetText && s.control == 1152) {
                    st.names = s.text;
                } else if (s.kind == K::SetText && s.control == 1137) {
                    st.folder = s.text;
                } else if (s.kind == K::Select && s.control == 1136) {
                    if (s.value < 0 || s.value >= static_cast<int>(filters.size()))
                        error += "no filter " + std::to_string(s.value) + "; ";
                    else
                        st.filterIndex = static_cast<DWORD>(s.value + 1);
                } else if (s.kind == K::Check && s.control == 1040) {
                    if (ofn->Flags & OFN_HIDEREADONLY)
                        error += "control 1040: hidden; ";  // nobody can tick a box that is not shown
                    else
                        st.readOnly = s.value != 0;
                } else if (ok || (s.kind == K::Key && s.value == VK_RETURN)) {
                    // Rejected names do not end the script, so later steps can correct the name
                    // and press the button again.
                    chosen = Accept(open, *ofn, st, filters);
                    if (chosen) break;
                } else if (cancel || (s.kind == K::Key && s.value == VK_ESCAPE)) {
                    break;
                } else if (s.kind == K::Run) {
                    if (s.run) s.run(nullptr);
                } else {
                    // A step that does not fit is noted and the script goes on; the text ends up
                    // in the record.
                    error += "step on control " + std::to_string(s.control) + " not known; ";
                }
            }
        }
    } else {
        QFileDialog dlg(OwnerWidget(ofn->hwndOwner), QString::fromStdString(title),
                        QString::fromStdString(st.folder));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        if (open)
            dlg.setFileMode((ofn->Flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                            : (ofn->Flags & OFN_FILEMUSTEXIST)  ? QFileDialog::ExistingFile
                                                                : QFileDialog::AnyFile);
        else
            dlg.setFileMode(QFileDialog::AnyFile);
        // In this branch Qt asks about overwriting; Accept and its message boxes are not used.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !(ofn->Flags & OFN_OVERWRITEPROMPT));
        if (ofn->lpstrDefExt) dlg.setDefaultSuffix(QString::fromStdString(ofn->lpstrDefExt));
        QStringList names;
        for (const Filter& f : filters) {
            QString pats;
            for (const std::string& p : f.patterns)
                pats += (pats.isEmpty() ? "" : " ") + QString::fromStdString(p);
            QString desc = QString::fromStdString(f.description);
            // Qt reads the patterns from the brackets, so brackets already in the description are
            // cut off first: "MIDI files (*.mid)" with the patterns *.mid and *.midi becomes "MIDI
            // files (*.mid *.midi)".
            names << (desc.contains('(') ? desc.left(desc.indexOf('(')).trimmed() : desc) + " (" + pats + ")";
        }
        if (!names.isEmpty()) {
            dlg.setNameFilters(names);
            // An index past the end selects the first filter instead.
            dlg.selectNameFilter(names.value(static_cast<int>(st.filterIndex) - 1, names.first()));
            const std::string defExt = DefaultExtension(*ofn, filters, st.filterIndex);
            if (!defExt.empty()) dlg.setDefaultSuffix(QString::fromStdString(defExt));
            // Keeps the suffix in step with the chosen filter. The captured locals outlive exec,
            // during which the user changes the filter.
            QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&](const QString& filter) {
                // A filter that is not found gives -1, hence index 0, for which DefaultExtension
                // returns the caller's default.
                const int i = static_cast<int>(names.indexOf(filter));
                const std::string ext = DefaultExtension(*ofn, filters, static_cast<DWORD>(i + 1));
                if (!ext.empty()) dlg.setDefaultSuffix(QString::fromStdString(ext));
            });
        }
        if (!st.names.empty()) dlg.selectFile(QString::fromStdString(st.names));
        if (dlg.exec() == QDialog::Accepted) {
            std::vector<std::string> paths;
            for (const QString& f : dlg.selectedFiles()) paths.push_back(f.toStdString());
            if (!paths.empty()) chosen = paths;
            // Without any filters the search gives -1 and the starting index is kept.
            const int i = static_cast<int>(names.indexOf(dlg.selectedNameFilter()));
            if (i >= 0) st.filterIndex = static_cast<DWORD>(i + 1);
        }
    }
    // Written back even when the dialog is cancelled.
    ofn->nFilterIndex = st.filterIndex;
    BOOL result = FALSE;
    std::string text;
    // A buffer that is too small turns an accepted choice into FALSE, and the script sees a
    // cancel; the cause is in CommDlgExtendedError.
    if (chosen && Fill(*ofn, *chosen, st.readOnly)) {
        result = TRUE;
        for (const std::string& p : *chosen) text += (text.empty() ? "" : "\n") + p;
    }
    RecordAnswer(script, kind, text, title, result ? IDOK : IDCANCEL, error);
    return result;
}

// ---------------------------------------------------------------- folders

const COLORREF kBasicColours[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

}  // namespace
}  // namespace ly

// Here an item list is just a path. SHBrowseForFolder makes it and the caller releases it with
// CoTaskMemFree.
struct ITEMIDLIST {
    std::string path;
};

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return ly::RunFileDialog(true, ofn); }
BOOL GetSaveFileName(LPOPENFILENAME ofn) { return ly::RunFileDialog(false, ofn); }
DWORD CommDlgExtendedError() { return ly::t_lastError; }

// Returns a new item list for the chosen folder, or null when the dialog was cancelled. A display
// name buffer, when given, must have room for MAX_PATH characters.
LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info) {
    if (!info) return nullptr;
    const std::string title = info->lpszTitle ? info->lpszTitle : "";
    ly::ScriptedInteractions* script = ly::ScriptedInteractions::Current();
    std::string chosen, error;
    if (ly::Headless(script)) {
        std::optional<ly::DialogAnswer> answer =
            script ? script->TakeDialog("BrowseForFolder") : std::nullopt;
        std::string folder;
        if (answer) {
            for (const ly::DialogStep& s : answer->steps) {
                using K = ly::DialogStep::Kind;
                if (s.kind == K::SetText && s.control == 14148) {
                    folder = s.text;
                } else if (s.kind == K::Press && s.control == IDOK) {
                    std::error_code ec;
                    // Pressing OK on something that is not a folder is noted and leaves the dialog
                    // open, so a later step can name another.
                    if (fs::is_directory(folder, ec)) {
                        chosen = fs::path(folder).lexically_normal().string();
                        break;
                    }
                    error += "not a folder: \"" + folder + "\"; ";
                } else if (s.kind == K::Press && s.control == IDCANCEL) {
                    break;
                }
            }
        }
    } else {
        QString dir = QFileDialog::getExistingDirectory(
            ly::OwnerWidget(info->hwndOwner), QString::fromStdString(title), QString(),
            QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        chosen = dir.toStdString();
    }
    ly::RecordAnswer(script, "BrowseForFolder", chosen, title, chosen.empty() ? IDCANCEL : IDOK, error);
    if (chosen.empty()) return nullptr;
    while (chosen.size() > 1 && chosen.back() == '/') chosen.pop_back();
    // Trailing slashes are gone by now, so "/songs/" gives "songs"; with the slash the file name
    // part would be empty.
    if (info->pszDisplayName) {
        const std::string name = fs::path(chosen).filename().string();
        const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::memcpy(info->pszDisplayName, name.data(), n);
        info->pszDisplayName[n] = '\0';
    }
    return new ITEMIDLIST{chosen};
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPTSTR path) {
    // The copy includes the zero, so the longest path that fits a MAX_PATH buffer has MAX_PATH - 1
    // characters.
    if (!list || !path || list->path.size() >= MAX_PATH) return FALSE;
    std::memcpy(path, list->path.c_str(), list->path.size() + 1);
    return TRUE;
}

// Deletes the pointer as an ITEMIDLIST, so pass just what SHBrowseForFolder returned. Null does
// nothing.
void CoTaskMemFree(void* p) { delete static_cast<ITEMIDLIST*>(p); }

// ---------------------------------------------------------------- colours

BOOL ChooseColor(CHOOSECOLOR* cc) {
    ly::t_lastError = 0;
    if (!cc) return FALSE;
    // Without CC_RGBINIT the value in rgbResult is ignored and the dialog starts on black.
    COLORREF colour = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0xFFFFFF) : 0;
    COLORREF* custom = cc->lpCustColors;
    ly::ScriptedInteractions* script = ly::ScriptedInteractions::Current();
    bool ok = false;
    std::string error;
    if (ly::Headless(script)) {
        std::optional<ly::DialogAnswer> answer = script ? script->TakeDialog("Color") : std::nullopt;
        ok = !answer;  // unanswered: confirmed as it opened
        // Each press of control 712 fills the next custom entry, going back to entry 0 after the
        // sixteenth.
        int nextCustom = 0;
        if (answer) {
            for (const ly::DialogStep& s : answer->steps) {
                using K = ly::DialogStep::Kind;
                if (s.kind == K::SetText && s.control >= 706 && s.control <= 708) {
                    // Text that is not a number counts as 0, and "300" becomes 255.
                    const int v = std::clamp(std::atoi(s.text.c_str()), 0, 255);
                    // Controls 706, 707 and 708 set red, green and blue, lowest byte first.
                    // Entering 128 in 707 turns 0x0000FF into 0x0080FF.
                    const int shift = (s.control - 706) * 8;
                    colour = (colour & ~(0xFFu << shift)) | (static_cast<COLORREF>(v) << shift);
                } else if (s.kind == K::Select && s.control == 1139 && s.value >= 0 && s.value < 16) {
                    colour = ly::kBasicColours[s.value];
                } else if (s.kind == K::Press && s.control == 712) {
                    // Written straight into the caller's array, so it stays there even if the
                    // dialog is then cancelled.
                    if (custom) custom[nextCustom] = colour;
                    nextCustom = (nextCustom + 1) % 16;
                } else if (s.kind == K::Press && s.control == IDOK) {
                    ok = true;
                    break;
                } else if (s.kind == K::Press && s.control == IDCANCEL) {
                    break;
                } else {
                    error += "step on control " + std::to_string(s.control) + " not known; ";
                }
            }
        }
    } else {
        QColorDialog dlg(ly::ToQColor(colour), ly::OwnerWidget(cc->hwndOwner));
        dlg.setOption(QColorDialog::DontUseNativeDialog);
        // Entries of 0xFFFFFFFF are free and are not handed to Qt, whose own colour stays in that
        // slot.
        for (int i = 0; i < 16 && custom; ++i)
            if (custom[i] != 0xFFFFFFFFu) QColorDialog::setCustomColor(i, ly::ToQColor(custom[i]));
        ok = dlg.exec() == QDialog::Accepted;
        if (ok) {
            const QColor c = dlg.selectedColor();
            colour = RGB(c.red(), c.green(), c.blue());
        }
        // The custom colours are copied back after a cancel too. A white slot is left out, so a
        // free entry that shows as white stays free.
        for (int i = 0; i < 16 && custom; ++i) {
            const QColor c = QColorDialog::customColor(i);
            if (c.isValid() && c != QColor(Qt::white)) custom[i] = RGB(c.red(), c.green(), c.blue());
        }
    }
    if (ok) cc->rgbResult = colour;
    char hex[16];
    // The digits follow COLORREF order, blue first, so pure red is recorded as 0x0000FF.
    std::snprintf(hex, sizeof hex, "0x%06X", static_cast<unsigned>(colour));
    ly::RecordAnswer(script, "Color", ok ? hex : "", "", ok ? IDOK : IDCANCEL, error);
    return ok ? TRUE : FALSE;
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) {
    m_cc.rgbResult = initial;
    // CC_RGBINIT is forced on; without it ChooseColor would ignore INITIAL.
    m_cc.Flags = flags | CC_RGBINIT;
    m_cc.hwndOwner = parent ? parent->GetSafeHwnd() : ly::MainWindowHandle();
    m_cc.lpCustColors = GetSavedCustomColors();
}

COLORREF* CColorDialog::GetSavedCustomColors() {
    // One static array serves the dialogs that keep this default, so their custom colours last
    // from one to the next.
    static COLORREF colours[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                   0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                   0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    return colours;
}

INT_PTR CColorDialog::DoModal() {
    if (!ChooseColor(&m_cc)) return IDCANCEL;
    // Runs after ChooseColor has stored the result, so an override can read the chosen colour. It
    // is not called on a cancel.
    OnOK();
    return IDOK;
}

// ---------------------------------------------------------------- fonts

namespace ly {
namespace {

// Converts pixels at 96 to the inch into points at 72 to the inch, rounded: a height of -13 is
// 9.75 and gives 10.
int PointsFromHeight(LONG height) {
    // A negative height is the character height; a positive one the cell height.
    const int pixels = height < 0 ? -height : height;
    return MulDiv(pixels, 72, 96);
}

}  // namespace
}  // namespace ly

BOOL ChooseFont(CHOOSEFONT* cf) {
    ly::t_lastError = 0;
    if (!cf || !cf->lpLogFont) return FALSE;
    // Works on a copy, so a cancel leaves the caller's font as it was.
    LOGFONT lf = *cf->lpLogFont;
    if (!(cf->Flags & CF_INITTOLOGFONTSTRUCT)) {
        lf = LOGFONT{};
        std::strcpy(lf.lfFaceName, "Arial");
        // Ten points are 13.33 pixels, rounded to 13; the minus sign makes it a character height.
        lf.lfHeight = -MulDiv(10, 96, 72);
        lf.lfWeight = FW_NORMAL;
    }
    // Sizes are kept in tenths of a point from here on, so that a half point survives; -13 pixels
    // start as 100.
    int tenths = ly::PointsFromHeight(lf.lfHeight) * 10;
    COLORREF colour = cf->rgbColors;
    ly::ScriptedInteractions* script = ly::ScriptedInteractions::Current();
    bool ok = false;
    std::string error;
    auto setFace = [&lf](const std::string& face) {
        // A longer face name is cut to leave room for the closing zero.
        const size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
        std::memcpy(lf.lfFaceName, face.data(), n);
        lf.lfFaceName[n] = '\0';
    };
    if (ly::Headless(script)) {
        std::optional<ly::DialogAnswer> answer = script ? script->TakeDialog("Font") : std::nullopt;
        // With no answer prepared the dialog is confirmed with its starting font, unlike the file
        // dialogs, which count as cancelled.
        ok = !answer;
        if (answer) {
            for (const ly::DialogStep& s : answer->steps) {
                using K = ly::DialogStep::Kind;
                if (s.kind == K::SetText && s.control == 1136) {
                    setFace(s.text);
                } else if (s.kind == K::Select && s.control == 1137) {
                    // The style index is read as two bits, 1 for italic and 2 for bold, so 3 is
                    // bold italic and 0 is regular.
                    lf.lfItalic = (s.value & 1) ? 1 : 0;
                    lf.lfWeight = (s.value & 2) ? FW_BOLD : FW_NORMAL;
                } else if (s.kind == K::SetText && s.control == 1138) {
                    const double pt = std::atof(s.text.c_str());
                    // "10.5" gives 105. Zero, negative or unreadable text leaves the size alone.
                    if (pt > 0) tenths = static_cast<int>(pt * 10 + 0.5);
                } else if (s.kind == K::Check && s.control == 1040) {
                    lf.lfStrikeOut = s.value ? 1 : 0;
                } else if (s.kind == K::Check && s.control == 1041) {
                    lf.lfUnderline = s.value ? 1 : 0;
                } else if (s.kind == K::Select && s.control == 1139 && s.value >= 0 && s.value < 16) {
                    colour = ly::kBasicColours[s.value];
                } else if (s.kind == K::Press && s.control == IDOK) {
                    ok = true;
                    break;
                } else if (s.kind == K::Press && s.control == IDCANCEL) {
                    break;
                } else {
                    error += "step on control " + std::to_string(s.control) + " not known; ";
                }
            }
        }
    } else {
        QFont initial(QString::fromUtf8(lf.lfFaceName));
        initial.setPointSizeF(tenths / 10.0);
        initial.setBold(lf.lfWeight >= FW_BOLD);
        initial.setItalic(lf.lfItalic != 0);
        initial.setUnderline(lf.lfUnderline != 0);
        initial.setStrikeOut(lf.lfStrikeOut != 0);
        bool accepted = false;
        const QFont f = QFontDialog::getFont(&accepted, initial, ly::OwnerWidget(cf->hwndOwner), QString(),
                                             QFontDialog::DontUseNativeDialog);
        ok = accepted;
        if (ok) {
            setFace(f.family().toStdString());
            tenths = static_cast<int>(f.pointSizeF() * 10 + 0.5);
            // Qt's answer is reduced to two weights, so a starting weight other than these is not
            // kept after OK.
            lf.lfWeight = f.bold() ? FW_BOLD : FW_NORMAL;
            lf.lfItalic = f.italic() ? 1 : 0;
            // Without CF_EFFECTS the underline and strike-out that came in are kept, whatever the
            // dialog shows.
            if (cf->Flags & CF_EFFECTS) {
                lf.lfUnderline = f.underline() ? 1 : 0;
                lf.lfStrikeOut = f.strikeOut() ? 1 : 0;
            }
        }
    }
    if (ok) {
        // The limits are in points and the size in tenths, hence the factor: 8 to 72 points is 80
        // to 720. The minimum must not exceed the maximum.
        if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax > 0)
            tenths = std::clamp(tenths, cf->nSizeMin * 10, cf->nSizeMax * 10);
        // 720 is 72 points in tenths, so 105 tenths give 105 * 96 / 720 = 14 and a height of -14.
        // The width of zero lets the font pick its own proportions.
        lf.lfHeight = -MulDiv(tenths, 96, 720);
        lf.lfWidth = 0;
        *cf->lpLogFont = lf;
        cf->iPointSize = tenths;
        if (cf->Flags & CF_EFFECTS) cf->rgbColors = colour;
    }
    ly::RecordAnswer(script, "Font", ok ? lf.lfFaceName : "", "", ok ? IDOK : IDCANCEL, error);
    return ok ? TRUE : FALSE;
}

CFontDialog::CFontDialog(const LOGFONT* initial, DWORD flags, CDC* printerDC, CWnd* parent) {
    if (initial) {
        // Keeps its own copy; the chosen font ends up in m_lf and the caller's structure is not
        // written to.
        m_lf = *initial;
        flags |= CF_INITTOLOGFONTSTRUCT;
    }
    m_cf.Flags = flags;
    m_cf.lpLogFont = &m_lf;
    m_cf.hDC = printerDC ? printerDC->m_hDC : nullptr;
    m_cf.hwndOwner = parent ? parent->GetSafeHwnd() : ly::MainWindowHandle();
}

INT_PTR CFontDialog::DoModal() {
    // Set again before the call, so the result lands in m_lf even if m_cf was changed since
    // construction.
    m_cf.lpLogFont = &m_lf;
    return ChooseFont(&m_cf) ? IDOK : IDCANCEL;
}

// ---------------------------------------------------------------- CFileDialog

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defaultExt, LPCTSTR fileName, DWORD flags,
                         LPCTSTR filter, CWnd* parent)
    : m_bOpenFileDialog(openFileDialog) {
    // Turns the bar-separated text into the zero-separated list that Filters reads: "MIDI|*.mid||"
    // becomes "MIDI\0*.mid\0\0".
    if (filter) {
        filter_ = filter;
        for (char& c : filter_)
            if (c == '|') c = '\0';
        // Together with the string's own terminator this ends the list properly even when the text
        // lacks the closing bars.
        filter_.push_back('\0');
        // m_ofn points into this object's own strings and buffer, so they must not be resized or
        // reassigned while it is in use.
        m_ofn.lpstrFilter = filter_.c_str();
        m_ofn.nFilterIndex = 1;
    }
    if (defaultExt) {
        defExt_ = defaultExt;
        m_ofn.lpstrDefExt = defExt_.c_str();
    }
    file_.assign(MAX_PATH, '\0');
    // The last byte is not written and stays zero from the fill, so a name that is too long is cut
    // but still ended.
    if (fileName) std::strncpy(file_.data(), fileName, MAX_PATH - 1);
    m_ofn.lpstrFile = file_.data();
    // A result that needs more than this, such as many selected files, makes Fill refuse and the
    // dialog return IDCANCEL.
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
    m_ofn.hwndOwner = parent ? parent->GetSafeHwnd() : ly::MainWindowHandle();
}

INT_PTR CFileDialog::DoModal() {
    const BOOL ok = m_bOpenFileDialog ? GetOpenFileName(&m_ofn) : GetSaveFileName(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

namespace {
// The names in the buffer: the path, or the folder and the names after it.
std::vector<std::string> ChosenPaths(const OPENFILENAME& ofn) {
    std::vector<std::string> out;
    if (!ofn.lpstrFile || !*ofn.lpstrFile) return out;
    const std::string first = ofn.lpstrFile;
    const char* p = ofn.lpstrFile + first.size() + 1;
    // After a single path Fill leaves a second zero here, which tells it from a folder followed by
    // names, even when several files were allowed.
    if (!(ofn.Flags & OFN_ALLOWMULTISELECT) || !*p) {
        out.push_back(first);
        return out;
    }
    while (*p) {
        const std::string name = p;
        // "/m\0a.mid\0b.mid\0\0" gives "/m/a.mid" and "/m/b.mid".
        out.push_back((fs::path(first) / name).string());
        p += name.size() + 1;
    }
    return out;
}
}  // namespace

// Reads the buffer afresh; with several files chosen it gives the first, and the name, extension
// and title below follow from that.
CString CFileDialog::GetPathName() const {
    const std::vector<std::string> paths = ChosenPaths(m_ofn);
    return paths.empty() ? CString() : CString(paths[0]);
}
CString CFileDialog::GetFileName() const { return CString(fs::path(GetPathName()).filename().string()); }
CString CFileDialog::GetFileExt() const {
    const std::string name = GetFileName();
    // Splits at the last dot: "song.v2.mid" has the extension "mid" and the title "song.v2".
    // Without a dot the extension is empty and the title is the whole name.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? CString() : CString(name.substr(dot + 1));
}
CString CFileDialog::GetFileTitle() const {
    const std::string name = GetFileName();
    const size_t dot = name.rfind('.');
    return CString(dot == std::string::npos ? name : name.substr(0, dot));
}
CString CFileDialog::GetFolderPath() const {
    const std::vector<std::string> paths = ChosenPaths(m_ofn);
    return paths.empty() ? CString() : CString(fs::path(paths[0]).parent_path().string());
}
POSITION CFileDialog::GetStartPosition() const {
    // A position is the path's index plus one, so that null can stand for the end.
    return ChosenPaths(m_ofn).empty() ? nullptr : reinterpret_cast<POSITION>(1);
}
CString CFileDialog::GetNextPathName(POSITION& pos) const {
    const std::vector<std::string> paths = ChosenPaths(m_ofn);
    // With two paths, position 1 returns the first and moves to 2, and position 2 returns the
    // second and becomes null. For a null position the subtraction wraps, which the test below
    // catches.
    const auto i = reinterpret_cast<std::uintptr_t>(pos) - 1;
    if (!pos || i >= paths.size()) {
        pos = nullptr;
        return CString();
    }
    pos = i + 1 < paths.size() ? reinterpret_cast<POSITION>(i + 2) : nullptr;
    return CString(paths[i]);
}

// True when the file may be written: nothing is there yet, or the user agreed to replace it.
bool ConfirmFileReplace(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;
    const std::string q = fs::path(path).filename().string() + " already exists.\nDo you want to replace it?";
    // The second button, No, is the default, so a bare Enter does not replace the file.
    return AfxMessageBox(q.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}
