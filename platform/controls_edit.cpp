// Edit controls: single-line (QLineEdit) and multi-line (QPlainTextEdit). Positions and lengths
// are bytes of the control's text as the program sees it (UTF-8; a multi-line edit's lines end
// in "\r\n").
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <algorithm>
#include <cstring>

#include "platform/control_private.h"
#include "platform/cursor.h"
#include "platform/input.h"

namespace ly {
namespace {

// Bookkeeping that the Qt widgets do not hold themselves. Each edit widget carries one as a
// member, and StateOf finds it from the window record, so the message procedure, the change
// handlers and the typing validator all see the same values.
struct EditState {
    bool modified = false;
    int limit = 0;    // bytes; 0: the largest
    // A counter rather than a flag, so that nested sets stay balanced. While it is above zero, the
    // change handlers connected in BuildEdit return at once: no modified mark and no EN_UPDATE or
    // EN_CHANGE.
    int setting = 0;  // text being set by the program
};

// What a single-line edit lets the user type: digits only (ES_NUMBER); upper or lower case;
// nothing that makes the text longer than its limit (a longer text the program set stays,
// and may be shortened).
class TypingValidator : public QValidator {
public:
    // STATE points into the edit that owns this validator. Passing the edit as the QObject parent
    // ties the validator's lifetime to that edit.
    TypingValidator(DWORD style, const EditState* state, QLineEdit* edit)
        : QValidator(edit), style_(style), state_(state), edit_(edit) {}
    // INPUT is a reference, so the case conversion below changes the text the edit ends up with,
    // not just a copy used for checking.
    State validate(QString& input, int& pos) const override {
        (void)pos;
        // Case comes first because it can change the length: "ß" becomes "SS" in upper case. The
        // later checks then see the converted text.
        if (style_ & ES_UPPERCASE) input = input.toUpper();
        if (style_ & ES_LOWERCASE) input = input.toLower();
        // isDigit accepts any Unicode decimal digit, not only 0 to 9; a minus sign or a decimal
        // point is refused. Empty text passes, so the field can be cleared.
        if (style_ & ES_NUMBER) {
            for (QChar c : input)
                if (!c.isDigit()) return Invalid;
        }
        if (state_->limit > 0) {
            // Counted in UTF-8 because the limit is in bytes: "é" is one QChar but uses two of
            // them.
            const qsizetype bytes = input.toUtf8().size();
            if (bytes > state_->limit && bytes > edit_->text().toUtf8().size()) return Invalid;
        }
        return Acceptable;
    }

private:
    // The style as it was at creation; later changes to the record's style do not reach the
    // validator, whereas AsTyped reads the record.
    DWORD style_;
    const EditState* state_;
    QLineEdit* edit_;
};

class LineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    EditState state;
};

// The multi-line counterpart of LineEdit. It also opens up the protected viewportEvent, so that
// BuildEdit can pass the viewport's events back to the scroll area that handles them.
class TextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    EditState state;
    void ViewportEvent(QEvent* e) { viewportEvent(e); }
};

// Gives null for a missing record, for a widget that is gone and for a widget of another kind, so
// callers test the result before using it.
EditState* StateOf(WindowRecord* r) {
    if (!r) return nullptr;
    if (auto* e = dynamic_cast<LineEdit*>(r->outer.data())) return &e->state;
    if (auto* e = dynamic_cast<TextEdit*>(r->outer.data())) return &e->state;
    return nullptr;
}

// LineOf and TextOf tell the two kinds of edit apart: at most one of them gives a widget for a
// record. A non-null TextOf also means that line breaks count as two bytes for the program.
QLineEdit* LineOf(WindowRecord* r) { return r ? dynamic_cast<QLineEdit*>(r->outer.data()) : nullptr; }
QPlainTextEdit* TextOf(WindowRecord* r) {
    return r ? dynamic_cast<QPlainTextEdit*>(r->outer.data()) : nullptr;
}

// The text in Qt's form: lines separated by a single "\n" and positions counted in UTF-16 units.
// The position functions below convert between this form and the program's bytes.
QString QtText(WindowRecord* r) {
    if (QLineEdit* l = LineOf(r)) return l->text();
    if (QPlainTextEdit* t = TextOf(r)) return t->toPlainText();
    return {};
}

// The program's view of the text: UTF-8, lines of a multi-line edit ending in "\r\n".
std::string WinText(WindowRecord* r) {
    // For example, a multi-line "a\nb" is given out as "a\r\nb", four bytes.
    QString s = QtText(r);
    if (TextOf(r)) s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s.toStdString();
}

QString FromWinText(WindowRecord* r, const std::string& text) {
    QString s = QString::fromStdString(text);
    if (TextOf(r)) {
        // "\r\n" has to be replaced before the lone "\r"; in the other order each "\r\n" would
        // turn into two line breaks.
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    } else {
        // A single-line edit shows the text up to its first line break.
        const qsizetype cut = s.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        // "ab\r\ncd" becomes "ab"; without a line break CUT is -1 and the text stays whole.
        if (cut >= 0) s.truncate(cut);
    }
    return s;
}

// Byte position in the program's text of character position QPOS, and back.
int ToWinPos(WindowRecord* r, int qpos) {
    const QString s = QtText(r);
    // Clamping lets callers pass a position outside the text; it counts as the nearest end.
    qpos = std::clamp(qpos, 0, static_cast<int>(s.size()));
    int bytes = CharToBytePos(s, qpos);
    // Each "\n" before the position stands for "\r\n" in the program's text, hence one more byte.
    // In "é\nb", position 2 is 2 + 1 bytes plus 1 for the "\r", so 4.
    if (TextOf(r)) bytes += static_cast<int>(s.left(qpos).count(QLatin1Char('\n')));
    return bytes;
}

// Walks the text, adding up the bytes of each character until POS is reached. A position inside a
// character moves on to the next one: in "a\nb", byte 2 lies between "\r" and "\n" and gives index
// 2, the "b". A negative position or one past the end gives the end of the text.
int FromWinPos(WindowRecord* r, int pos) {
    const QString s = QtText(r);
    if (pos < 0) return static_cast<int>(s.size());
    const bool crlf = TextOf(r) != nullptr;
    int bytes = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (bytes >= pos) return static_cast<int>(i);
        const QChar c = s[i];
        // A surrogate pair is one character of four UTF-8 bytes. Both halves are skipped together,
        // so the result does not fall between them.
        if (c.isHighSurrogate() && i + 1 < s.size()) {
            bytes += 4;
            ++i;
            continue;
        }
        const char16_t u = c.unicode();
        bytes += (crlf && u == '\n') ? 2 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
    return static_cast<int>(s.size());
}

// Reports the selection in program bytes with start not above end; without a selection both are
// the caret position.
void GetSelection(WindowRecord* r, int& start, int& end) {
    start = end = 0;
    if (QLineEdit* l = LineOf(r)) {
        if (l->hasSelectedText()) {
            start = l->selectionStart();
            end = start + static_cast<int>(l->selectedText().size());
        } else {
            // Needed because selectionStart gives -1 when nothing is selected.
            start = end = l->cursorPosition();
        }
    } else if (QPlainTextEdit* t = TextOf(r)) {
        QTextCursor c = t->textCursor();
        start = c.selectionStart();
        end = c.selectionEnd();
    }
    start = ToWinPos(r, start);
    end = ToWinPos(r, end);
}

void SetSelection(WindowRecord* r, int start, int end) {
    // -1 as the start removes the selection; -1 as the end selects to the end.
    const int size = static_cast<int>(QtText(r).size());
    // A negative start must be caught here, since FromWinPos would turn it into the end of the
    // text.
    int s = start < 0 ? -1 : FromWinPos(r, start);
    int e = end < 0 ? size : FromWinPos(r, end);
    if (QLineEdit* l = LineOf(r)) {
        if (s < 0) {
            l->deselect();
            return;
        }
        // setSelection takes a start and a length, so a reversed pair is put in order first: 5 and
        // 2 become start 2, length 3.
        if (e < s) std::swap(s, e);
        l->setSelection(s, e - s);
    } else if (QPlainTextEdit* t = TextOf(r)) {
        QTextCursor c = t->textCursor();
        if (s < 0) {
            // The caret stays where it is; only the anchor moves to it.
            c.clearSelection();
        } else {
            c.setPosition(s);
            // The anchor is at S and the caret at E, so here a reversed pair keeps its direction.
            c.setPosition(e, QTextCursor::KeepAnchor);
        }
        // textCursor gives a copy, so the selection takes effect only once the cursor is set back.
        t->setTextCursor(c);
    }
}

void Notify(HWND hwnd, bool change) {
    if (!change) return;
    NotifyCommand(hwnd, EN_UPDATE);
    // The program's EN_UPDATE handler may destroy the control, so the record is looked up again
    // before the second notification.
    if (Record(hwnd)) NotifyCommand(hwnd, EN_CHANGE);
}

// Replaces the whole text on the program's behalf. The counter is raised first because a
// multi-line edit's document signals the change from inside setPlainText. The text then counts as
// unmodified, and any notification is left to the caller.
void SetTextByProgram(WindowRecord* r, const QString& text) {
    EditState* st = StateOf(r);
    if (st) ++st->setting;
    if (QLineEdit* l = LineOf(r)) {
        l->setText(text);
        // setText leaves the caret at the end; the program expects it at the start.
        l->setCursorPosition(0);
    } else if (QPlainTextEdit* t = TextOf(r)) {
        t->setPlainText(text);
    }
    if (st) {
        --st->setting;
        st->modified = false;
    }
}

// Puts TEXT in place of the selection, or at the caret if there is none. The change handlers are
// held off, so callers set the modified mark and send the notifications themselves.
void ReplaceSelection(WindowRecord* r, const QString& text) {
    EditState* st = StateOf(r);
    if (st) ++st->setting;
    if (QLineEdit* l = LineOf(r)) {
        // Set as a whole: the user's typing rules (the validator) do not apply to the program.
        int start = l->cursorPosition(), len = 0;
        if (l->hasSelectedText()) {
            start = l->selectionStart();
            len = static_cast<int>(l->selectedText().size());
        }
        QString t = l->text();
        // With "bc" selected in "abcd", START is 1 and LEN 2; inserting "X" gives "aXd" with the
        // caret at 2. Without a selection LEN is 0 and nothing is removed.
        t.replace(start, len, text);
        l->setText(t);
        l->setCursorPosition(start + static_cast<int>(text.size()));
    } else if (QPlainTextEdit* t = TextOf(r)) {
        // insertPlainText removes the selected text itself.
        t->insertPlainText(text);
    }
    if (st) --st->setting;
}

// TEXT as the edit lets the user type it: filtered by its style and cut at its limit.
QString AsTyped(WindowRecord* r, const QString& text) {
    // Unwanted characters are dropped rather than the whole text refused: with ES_NUMBER, "12-34"
    // becomes "1234". The cut comes last, so it measures the text after case conversion. With a
    // limit of 3, "aéb" is four bytes and is cut to "aé". Only TEXT is measured, which suits
    // UserSetText, as it replaces everything.
    QString out;
    for (QChar c : text) {
        if ((r->style & ES_NUMBER) && !c.isDigit()) continue;
        out.push_back(c);
    }
    if (r->style & ES_UPPERCASE) out = out.toUpper();
    if (r->style & ES_LOWERCASE) out = out.toLower();
    if (EditState* st = StateOf(r); st && st->limit > 0) {
        while (!out.isEmpty() && out.toUtf8().size() > st->limit) out.chop(1);
    }
    return out;
}

// Counts lines ended by line breaks; rows made by word wrap are not counted. Empty text is one
// line.
int LineCount(WindowRecord* r) {
    QPlainTextEdit* t = TextOf(r);
    return t ? std::max(1, t->document()->blockCount()) : 1;
}

// Creates the Qt widget for the window's style and connects its change signal. The handlers keep
// the HWND, not the record, and Notify looks the record up when needed.
void BuildEdit(WindowRecord& rec, const CREATESTRUCT& cs) {
    WindowRecord* parent = Record(rec.parent);
    QWidget* pw = parent ? parent->client.data() : nullptr;
    const HWND h = rec.Handle();
    const DWORD style = static_cast<DWORD>(cs.style);
    if (style & ES_MULTILINE) {
        auto* t = new TextEdit(pw);
        t->setReadOnly(style & ES_READONLY);
        // A multi-line edit that may scroll sideways does not wrap; otherwise lines wrap at the
        // widget's width.
        t->setLineWrapMode((style & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap
                                                                   : QPlainTextEdit::WidgetWidth);
        t->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        t->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
        t->setFrameShape((cs.dwExStyle & WS_EX_CLIENTEDGE) || (style & WS_BORDER) ? QFrame::StyledPanel
                                                                                  : QFrame::NoFrame);
        // Tab moves the focus instead of being typed, in step with the WM_GETDLGCODE answer for
        // VK_TAB.
        t->setTabChangesFocus(true);
        rec.outer = t;
        // In a scroll area the text is drawn on, and the mouse acts on, the viewport, so that is
        // the client while the text edit is the outer widget.
        rec.client = t->viewport();
        t->viewport()->setFocusProxy(t);
        InstallControlInput(h, t, false);
        InstallControlInput(h, t->viewport(), true, [t](QEvent* e) { t->ViewportEvent(e); });
        // contentsChanged also fires for changes made by the program, so the counter is what
        // singles out the user's edits. The mark is set before Notify, so an EN_CHANGE handler
        // already reads the edit as modified.
        QObject::connect(t->document(), &QTextDocument::contentsChanged, t, [h, t] {
            if (t->state.setting) return;
            WindowEventScope scope;
            t->state.modified = true;
            Notify(h, true);
        });
    } else {
        auto* l = new LineEdit(pw);
        l->setReadOnly(style & ES_READONLY);
        l->setFrame((cs.dwExStyle & WS_EX_CLIENTEDGE) || (style & WS_BORDER));
        // Only the display is masked; QtText still reads the real characters.
        if (style & ES_PASSWORD) l->setEchoMode(QLineEdit::Password);
        if (style & ES_CENTER)
            l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        else if (style & ES_RIGHT)
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setValidator(new TypingValidator(style, &l->state, l));
        rec.outer = l;
        rec.client = l;
        InstallControlInput(h, l);
        // Unlike contentsChanged, textEdited is not emitted by setText.
        QObject::connect(l, &QLineEdit::textEdited, l, [h, l] {
            if (l->state.setting) return;
            WindowEventScope scope;
            l->state.modified = true;
            Notify(h, true);
        });
    }
    rec.painted = false;
}

// The pointers fetched here hold only until a call that can run program code, which may destroy
// the window. After such a call a case looks the record up again or returns without using them.
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowRecord* r = Record(hwnd);
    if (!r) return 0;
    EditState* st = StateOf(r);
    QLineEdit* line = LineOf(r);
    QPlainTextEdit* text = TextOf(r);
    switch (msg) {
        case WM_CREATE:
            ApplyFont(r->outer, nullptr);
            r->outer->setFocusPolicy(Qt::ClickFocus);
            if (!r->text.empty()) SetTextByProgram(r, FromWinText(r, r->text));
            return 0;
        case WM_SETTEXT: {
            // Copied before DefWindowProc runs, so the new text no longer depends on the caller's
            // buffer. A null pointer means empty text.
            const std::string t = lp ? reinterpret_cast<LPCTSTR>(lp) : "";
            ::DefWindowProc(hwnd, msg, wp, lp);
            if (!(r = Record(hwnd))) return TRUE;
            SetTextByProgram(r, FromWinText(r, t));
            if (line) Notify(hwnd, true);  // a single-line edit reports the change
            return TRUE;
        }
        case WM_GETTEXT:
            return CopyText(WinText(r), wp, lp);
        case WM_GETTEXTLENGTH:
            // Counts each line break of a multi-line edit as two bytes, to match what WM_GETTEXT
            // copies.
            return static_cast<LRESULT>(WinText(r).size());
        case WM_GETDLGCODE: {
            UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            if (text) {
                // A multi-line edit asks for all keys, except when LP carries a key press that
                // belongs to the dialog: Tab, Escape, or Enter without ES_WANTRETURN.
                code |= DLGC_WANTALLKEYS;
                const auto* m = reinterpret_cast<const MSG*>(lp);
                if (m && m->message == WM_KEYDOWN) {
                    if (m->wParam == VK_TAB || m->wParam == VK_ESCAPE ||
                        (m->wParam == VK_RETURN && !(r->style & ES_WANTRETURN)))
                        code &= ~DLGC_WANTALLKEYS;
                }
            }
            return code;
        }
        case WM_SETFOCUS:
            NotifyCommand(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            NotifyCommand(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_KEYDOWN:
            // When the edit is the buddy of an up-down control with UDS_ARROWKEYS, Up and Down
            // step that control by 1 or -1 and the edit does not see the key.
            if ((wp == VK_UP || wp == VK_DOWN) && UpDownOfBuddy(hwnd)) {
                HWND ud = UpDownOfBuddy(hwnd);
                if (ud && Record(ud) && (Record(ud)->style & UDS_ARROWKEYS)) {
                    UserSpin(ud, wp == VK_UP ? 1 : -1);
                    return 0;
                }
            }
            return ControlDefProc(hwnd, msg, wp, lp);
        case EM_GETSEL: {
            int s = 0, e = 0;
            GetSelection(r, s, e);
            if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(s);
            if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(e);
            // The packed result has 16 bits for each end, so position 70000 comes back as 65535;
            // the DWORDs behind WP and LP get the full value.
            return MAKELRESULT(std::min(s, 0xFFFF), std::min(e, 0xFFFF));
        }
        case EM_SETSEL:
            SetSelection(r, static_cast<int>(wp), static_cast<int>(lp));
            return 0;
        case EM_REPLACESEL: {
            const std::string t = lp ? reinterpret_cast<LPCTSTR>(lp) : "";
            ReplaceSelection(r, FromWinText(r, t));
            // ReplaceSelection keeps the change handlers quiet, so the mark and the notifications
            // are given here, once for each message.
            if (st) st->modified = true;
            Notify(hwnd, true);
            return 0;
        }
        case EM_LIMITTEXT:
            // Text already in the edit is not cut.
            if (st) st->limit = static_cast<int>(wp);
            return 0;
        case EM_GETLIMITTEXT:
            // With no limit set, the largest value is reported rather than 0.
            return st && st->limit ? st->limit : (text ? 0x7FFFFFFE : 0x7FFFFFFE);
        case EM_GETMODIFY:
            return st && st->modified;
        case EM_SETMODIFY:
            if (st) st->modified = wp != 0;
            return 0;
        case EM_CANUNDO:
            return line ? line->isUndoAvailable() : text ? text->document()->isUndoAvailable() : FALSE;
        case EM_UNDO:
        case WM_UNDO:
            if (line)
                line->undo();
            else if (text)
                text->undo();
            // TRUE is returned whether or not there was anything to undo.
            return TRUE;
        case EM_EMPTYUNDOBUFFER:
            if (line) {
                const int pos = line->cursorPosition();
                if (st) ++st->setting;
                // QLineEdit has no call to clear its history, but setText does so. Setting the
                // same text again empties it; the caret is then put back, though a selection is
                // lost.
                line->setText(line->text());
                line->setCursorPosition(pos);
                if (st) --st->setting;
            } else if (text) {
                text->document()->clearUndoRedoStacks();
            }
            return 0;
        case EM_SETREADONLY:
            if (line) line->setReadOnly(wp != 0);
            if (text) text->setReadOnly(wp != 0);
            // The style bit is kept in step with the widget because UserSetText decides by it.
            r->style = wp ? (r->style | ES_READONLY) : (r->style & ~ES_READONLY);
            return TRUE;
        case EM_GETLINECOUNT:
            return LineCount(r);
        case EM_LINEINDEX: {
            int lineNo = static_cast<int>(wp);
            if (!text) return lineNo <= 0 ? 0 : -1;
            if (lineNo < 0) lineNo = text->textCursor().blockNumber();
            QTextBlock b = text->document()->findBlockByNumber(lineNo);
            return b.isValid() ? ToWinPos(r, b.position()) : -1;
        }
        case EM_LINEFROMCHAR: {
            if (!text) return 0;
            // WP is a byte position; a negative one stands for the caret.
            const int pos = static_cast<int>(wp) < 0 ? text->textCursor().position()
                                                     : FromWinPos(r, static_cast<int>(wp));
            return text->document()->findBlock(pos).blockNumber();
        }
        case EM_LINELENGTH: {
            if (!text) return static_cast<LRESULT>(WinText(r).size());
            // WP is a position within the line, not a line number. The length is in bytes and
            // leaves out the line break.
            const int pos = FromWinPos(r, static_cast<int>(wp));
            return static_cast<LRESULT>(text->document()->findBlock(pos).text().toUtf8().size());
        }
        case EM_GETLINE: {
            if (!lp) return 0;
            // The caller puts the buffer's size in its first WORD. It has to be read before the
            // copy below overwrites it.
            const WORD max = *reinterpret_cast<WORD*>(lp);
            std::string t;
            if (text) {
                QTextBlock b = text->document()->findBlockByNumber(static_cast<int>(wp));
                if (!b.isValid()) return 0;
                t = b.text().toStdString();
            } else {
                t = WinText(r);
            }
            const std::size_t n = std::min<std::size_t>(t.size(), max);
            std::memcpy(reinterpret_cast<char*>(lp), t.data(), n);  // not zero-ended, as on Windows
            return static_cast<LRESULT>(n);
        }
        case WM_CUT:
            // Clipboard commands run as the user's own edits: the counter is not raised, so the
            // change handlers stay active.
            if (line) line->cut();
            if (text) text->cut();
            return 0;
        case WM_COPY:
            if (line) line->copy();
            if (text) text->copy();
            return 0;
        case WM_PASTE:
            if (line) line->paste();
            if (text) text->paste();
            return 0;
        case WM_CLEAR:
            if (line) line->del();
            if (text) text->textCursor().removeSelectedText();
            return 0;
        default:
            return ControlDefProc(hwnd, msg, wp, lp);
    }
}

}  // namespace

// Sets a control's text as though the user had typed it: a disabled or read-only edit refuses it,
// the style and limit filter it, and the program gets its change notifications. False means
// nothing was entered.
bool UserSetText(HWND control, const std::string& value) {
    WindowRecord* r = Record(control);
    if (!r || !::IsWindowEnabled(control)) return false;
    if (r->className == "EDIT") {
        if (r->style & ES_READONLY) return false;
        ::SetFocus(control);
        // Moving the focus sends notifications, and a handler may destroy the control.
        if (!(r = Record(control))) return false;
        // From 0 to -1 selects everything, so the next call replaces the whole text.
        SetSelection(r, 0, -1);
        ReplaceSelection(r, AsTyped(r, FromWinText(r, value)));
        if (EditState* st = StateOf(r)) st->modified = true;
        Notify(control, true);
        return true;
    }
    if (r->className == "COMBOBOX") {
        ::SetFocus(control);
        return Record(control) && ComboSetTextAsUser(control, value);
    }
    return false;
}

// Links the class name that CEdit::Create asks for to the procedure and builder above.
void RegisterEditClass() {
    RegisterControlClass(
        "EDIT", EditProc, BuildEdit, [] { return new CEdit; }, LoadCursor(nullptr, IDC_IBEAM));
}

}  // namespace ly

// ---------------------------------------------------------------- CEdit

IMPLEMENT_DYNAMIC(CEdit, CWnd)

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("EDIT", nullptr, style, rect, parent, id);
}
void CEdit::GetSel(int& start, int& end) const {
    // Passing addresses gives full-width positions, without the 16-bit cap of the packed form
    // below.
    DWORD s = 0, e = 0;
    ::SendMessage(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}
DWORD CEdit::GetSel() const { return static_cast<DWORD>(::SendMessage(m_hWnd, EM_GETSEL, 0, 0)); }
void CEdit::SetSel(int start, int end, BOOL noScroll) {
    ::SendMessage(m_hWnd, EM_SETSEL, static_cast<WPARAM>(start), end);
    if (!noScroll) ::SendMessage(m_hWnd, EM_SCROLLCARET, 0, 0);
}
void CEdit::SetSel(DWORD selection, BOOL noScroll) {
    // The SHORT casts keep the sign, so a half of 0xFFFF arrives as -1 and keeps its special
    // meaning. Positions above 32767 need the two-int form.
    SetSel(static_cast<SHORT>(LOWORD(selection)), static_cast<SHORT>(HIWORD(selection)), noScroll);
}
void CEdit::ReplaceSel(LPCTSTR text, BOOL canUndo) {
    ::SendMessage(m_hWnd, EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
}
void CEdit::LimitText(int max) { ::SendMessage(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(max), 0); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
BOOL CEdit::CanUndo() const { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_CANUNDO, 0, 0)); }
BOOL CEdit::Undo() { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_UNDO, 0, 0)); }
void CEdit::EmptyUndoBuffer() { ::SendMessage(m_hWnd, EM_EMPTYUNDOBUFFER, 0, 0); }
BOOL CEdit::SetReadOnly(BOOL readOnly) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, EM_SETREADONLY, readOnly, 0));
}
int CEdit::GetLineCount() const { return static_cast<int>(::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0)); }
int CEdit::GetLine(int index, LPTSTR buffer, int max) const {
    if (!buffer || max <= 0) return 0;
    *reinterpret_cast<WORD*>(buffer) = static_cast<WORD>(std::min(max, 0xFFFF));
    return static_cast<int>(
        ::SendMessage(m_hWnd, EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}
BOOL CEdit::GetModify() const { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0)); }
void CEdit::SetModify(BOOL modified) { ::SendMessage(m_hWnd, EM_SETMODIFY, modified, 0); }
void CEdit::Clear() { ::SendMessage(m_hWnd, WM_CLEAR, 0, 0); }
void CEdit::Copy() { ::SendMessage(m_hWnd, WM_COPY, 0, 0); }
void CEdit::Cut() { ::SendMessage(m_hWnd, WM_CUT, 0, 0); }
void CEdit::Paste() { ::SendMessage(m_hWnd, WM_PASTE, 0, 0); }
