/*
 * Holds the text being typed on the page and applies keys, characters and mouse positions to it,
 * with a caret and a selection counted in characters. An edit changes the lines, moves the caret,
 * clamps it to the text and then collapses or extends the selection. The selection runs from an
 * anchor to an end that follows the caret, so either may come first, and it is put in order before
 * use. Drawing first fits the rectangle to the text, and mouse hits are then tested against that
 * rectangle. A temporary renderer is made for each measurement or drawing, so it works from the
 * current text.
 */
#include "editing/in_place_text_editor.h"

#include <algorithm>

#include "drawing/editor_seams.h"
#include "drawing/text_block_renderer.h"
#include "editing/scroll_views.h"
#include "platform/app_utils.h"
#include "platform/encoding.h"
#include "platform/input.h"
#include "score/textstyle.h"

namespace {

// The selection's grey.
constexpr COLORREF kSelectionColour = RGB(170, 170, 170);

// Byte offset of character POSITION of LINE (its end for a position beyond it).
std::size_t ByteOffset(const std::string& line, int position) {
    std::size_t at = 0;
    // Columns count characters while strings are indexed by bytes, so the line is walked from its
    // start. In "aéb" position 2 is byte 3, because é takes two bytes. A negative position gives
    // 0.
    for (int i = 0; i < position && at < line.size(); ++i) ly::DecodeUtf8(line, at);
    return at;
}

// Characters FROM to TO of LINE.
std::string Characters(const std::string& line, int from, int to) {
    const std::size_t a = ByteOffset(line, from);
    const std::size_t b = ByteOffset(line, to);
    return b > a ? line.substr(a, b - a) : std::string();
}

}  // namespace

// The rectangle starts as a 100 by 100 square, which gives clicks something to hit until Layout
// fits it to the text.
InPlaceTextEditor::InPlaceTextEditor(std::int32_t x, std::int32_t y, double scale, CScrollZoomView* view,
                                     const CETextStyleMgr* styles)
    : m_anchorX(x),
      m_anchorY(y),
      m_rect(x, y, x + 100, y + 100),
      m_pStyles(styles),
      m_scale(scale),
      m_pView(view) {
    if (m_pView && m_pView->GetSafeHwnd()) m_pView->SetTimer(kCaretTimer, kCaretPeriod);
}

InPlaceTextEditor::~InPlaceTextEditor() {
    // The view is used here again, so it must outlive the editor.
    if (m_pView && m_pView->GetSafeHwnd()) m_pView->KillTimer(kCaretTimer);
}

// ---- layout and drawing

void InPlaceTextEditor::Layout(CDC* dc) {
    if (!dc || m_bCaretHidden) return;
    TextBlockRenderer renderer(dc, m_text, m_pStyles, m_scale, false);
    const std::int32_t width = renderer.MaxLineWidth();
    const std::int32_t height = renderer.GetHeight();
    // Centred text at anchor 200 with width 60 gets left 170 and right 235. The renderer itself is
    // told not to centre, since the left edge found here already does it.
    m_rect.left = m_bCentred ? m_anchorX - width / 2 : m_anchorX;
    m_rect.top = m_anchorY;
    // The 5 extra units leave an empty text with a width that can be hit, and let a click just
    // past the last character count as the end of the line.
    m_rect.right = m_rect.left + width + 5;
    m_rect.bottom = m_rect.top + height;
}

void InPlaceTextEditor::Draw(CDC* dc, bool showCaret) {
    if (!dc) return;
    // Selection and text are both placed by the rectangle, so it is refreshed first.
    Layout(dc);
    if (HasSelection()) {
        TextBlockRenderer renderer(dc, m_text, m_pStyles, m_scale, false);
        int fromColumn = 0, fromLine = 0, toColumn = 0, toLine = 0;
        NormalisedSelection(fromColumn, fromLine, toColumn, toLine);
        CBrush brush(kSelectionColour);
        CPen pen(PS_SOLID, 1, kSelectionColour);
        CBrush* oldBrush = dc->SelectObject(&brush);
        CPen* oldPen = dc->SelectObject(&pen);
        // The grey goes down before the text; the other way round it would cover the characters.
        renderer.DrawSelection(dc, m_rect.left, m_rect.top, fromColumn, fromLine, toColumn, toLine);
        // The local brush and pen must be out of the device before they are destroyed.
        if (oldBrush) dc->SelectObject(oldBrush);
        if (oldPen) dc->SelectObject(oldPen);
    }
    DrawMeasured(dc, showCaret);
}

void InPlaceTextEditor::DrawMeasured(CDC* dc, bool showCaret) {
    if (!dc) return;
    TextBlockRenderer renderer(dc, m_text, m_pStyles, m_scale, false);
    const COLORREF oldColour = dc->SetTextColor(renderer.GetStyle().color);
    // The rectangle is used as the last Layout left it; nothing is fitted again here.
    renderer.Draw(m_rect.left, m_rect.top);
    dc->SetTextColor(oldColour);
    if (showCaret) renderer.DrawCaret(m_rect.left, m_rect.top, m_nCaretLine, m_nCaretColumn);
}

// ---- mouse

bool InPlaceTextEditor::HitTest(CPoint point, bool newAnchor) {
    if (!Contains(point)) return false;
    // Character widths come from a device of our own: the view's may not be at hand.
    CDC measure;
    if (ly::CreateMemoryDC(measure, 1, 1)) {
        TextBlockRenderer renderer(&measure, m_text, m_pStyles, m_scale, false);
        const auto [line, column] = renderer.HitTest(point.x - m_rect.left, point.y - m_rect.top);
        m_nCaretLine = line;
        m_nCaretColumn = column;
        // The renderer can return column -1 or a line beyond the text; this brings both into range
        // before the selection copies them.
        Clamp();
    }
    if (newAnchor) {
        CollapseSelection();
    } else {
        // Only the end moves, so dragging stretches the selection from where it was anchored. If
        // no measuring device could be made, the caret keeps its old place.
        m_nSelEndColumn = m_nCaretColumn;
        m_nSelEndLine = m_nCaretLine;
    }
    RestartCaret();
    return true;
}

void InPlaceTextEditor::OnMouseMove(CPoint point, std::uint32_t flags) {
    // While dragging, points outside the rectangle are ignored by HitTest and leave the selection
    // as it was.
    if (flags & MK_LBUTTON) HitTest(point, false);
}

// ---- keys and characters

bool InPlaceTextEditor::OnKey(std::uint32_t key, bool shift) {
    // The first key pressed with Shift anchors the selection at the caret before the key moves it;
    // an existing selection keeps its anchor.
    if (shift && !HasSelection()) {
        m_nSelAnchorColumn = m_nCaretColumn;
        m_nSelAnchorLine = m_nCaretLine;
    }
    const int last = static_cast<int>(m_text.lines.size()) - 1;
    bool handled = true;
    switch (key) {
        case VK_BACK:
            DeleteBackwards(false);
            break;
        case VK_RETURN:
            // Removing the selection first puts the caret at its start, which is where the line is
            // then split.
            DeleteSelection();
            m_text.InsertLineBreak(m_nCaretColumn, m_nCaretLine);
            ++m_nCaretLine;
            m_nCaretColumn = 0;
            m_bModified = 1;
            break;
        case VK_END:
            m_nCaretColumn = LineLength(m_nCaretLine);
            break;
        case VK_NEXT:
            m_nCaretLine = last;
            break;
        case VK_HOME:
            m_nCaretColumn = 0;
            break;
        case VK_PRIOR:
            m_nCaretLine = 0;
            break;
        case VK_LEFT:
            if (m_nCaretColumn > 0) {
                --m_nCaretColumn;
            } else if (m_nCaretLine > 0) {
                --m_nCaretLine;
                m_nCaretColumn = LineLength(m_nCaretLine);
            }
            break;
        case VK_UP:
            // This may step to line -1, and the down key past the last line; the Clamp after the
            // switch corrects both. It also shortens the column, so column 12 becomes 5 on a line
            // of five characters.
            --m_nCaretLine;
            break;
        case VK_RIGHT:
            if (m_nCaretColumn < LineLength(m_nCaretLine)) {
                ++m_nCaretColumn;
            } else if (m_nCaretLine < last) {
                ++m_nCaretLine;
                m_nCaretColumn = 0;
            }
            break;
        case VK_DOWN:
            ++m_nCaretLine;
            break;
        case VK_DELETE:
            if (HasSelection()) {
                DeleteSelection();
            } else if (m_nCaretColumn < LineLength(m_nCaretLine)) {
                std::string& line = m_text.lines[static_cast<std::size_t>(m_nCaretLine)];
                const std::size_t a = ByteOffset(line, m_nCaretColumn);
                // Both offsets are worked out before the erase, so a whole character goes however
                // many bytes it has.
                line.erase(a, ByteOffset(line, m_nCaretColumn + 1) - a);
                m_bModified = 1;
            } else if (m_nCaretLine < last) {
                // At the end of a line the break itself is deleted: the next line is joined on and
                // the caret stays put.
                m_text.JoinLines(m_nCaretLine);
                m_bModified = 1;
            }
            break;
        default:
            handled = false;
            break;
    }
    Clamp();
    if (shift) {
        m_nSelEndColumn = m_nCaretColumn;
        // An unhandled key without Shift falls through both branches, so pressing a modifier such
        // as Ctrl does not lose the selection.
        m_nSelEndLine = m_nCaretLine;
    } else if (handled) {
        CollapseSelection();
    }
    RestartCaret();
    return true;
}

bool InPlaceTextEditor::InsertChar(char32_t character) {
    // Windows also delivers Return and Backspace as characters 13 and 8; refusing them keeps an
    // edit already made by OnKey from being followed by a stray character.
    if (character < 32 || character == 127) return false;
    DeleteSelection();
    std::string utf8;
    ly::AppendUtf8(utf8, character);
    std::string& line = m_text.lines[static_cast<std::size_t>(m_nCaretLine)];
    line.insert(ByteOffset(line, m_nCaretColumn), utf8);
    // The column grows by one although the line may have grown by several bytes.
    ++m_nCaretColumn;
    m_bModified = 1;
    Clamp();
    CollapseSelection();
    RestartCaret();
    return true;
}

void InPlaceTextEditor::DeleteBackwards(bool forced) {
    // DeleteSelection passes forced because the selection still exists while it works; without it
    // the two would call each other endlessly.
    if (!forced && HasSelection()) {
        DeleteSelection();
        return;
    }
    if (m_nCaretColumn == 0 && m_nCaretLine > 0) {
        --m_nCaretLine;
        // The column is read before the join, while the upper line still has its own length.
        // Joining "ab" and "cd" leaves the caret at column 2 of "abcd".
        m_nCaretColumn = LineLength(m_nCaretLine);
        m_text.JoinLines(m_nCaretLine);
        m_bModified = 1;
    } else if (m_nCaretColumn > 0) {
        std::string& line = m_text.lines[static_cast<std::size_t>(m_nCaretLine)];
        const std::size_t a = ByteOffset(line, m_nCaretColumn - 1);
        line.erase(a, ByteOffset(line, m_nCaretColumn) - a);
        --m_nCaretColumn;
        m_bModified = 1;
    }
    Clamp();
}

void InPlaceTextEditor::DeleteSelection() {
    if (!HasSelection()) return;
    int fromColumn = 0, fromLine = 0, toColumn = 0, toLine = 0;
    NormalisedSelection(fromColumn, fromLine, toColumn, toLine);
    // Deletion runs backwards from the end, so the start position stays valid throughout. With
    // lines "ab" and "cd" selected from column 1 to column 1 of the next line, it removes c, the
    // break and b, leaving "ad".
    m_nCaretColumn = toColumn;
    m_nCaretLine = toLine;
    Clamp();
    while (m_nCaretLine > fromLine || (m_nCaretLine == fromLine && m_nCaretColumn > fromColumn)) {
        const int column = m_nCaretColumn, line = m_nCaretLine;
        DeleteBackwards(true);
        // A step that moves nothing would otherwise repeat for ever.
        if (column == m_nCaretColumn && line == m_nCaretLine) break;
    }
    CollapseSelection();
}

// ---- selection and clipboard

std::string InPlaceTextEditor::GetSelectedText() const {
    if (!HasSelection()) return std::string();
    int fromColumn = 0, fromLine = 0, toColumn = 0, toLine = 0;
    NormalisedSelection(fromColumn, fromLine, toColumn, toLine);
    std::string out;
    for (int line = fromLine; line <= toLine; ++line) {
        const std::string text = ly::GetTextLine(m_text, line);
        const int from = line == fromLine ? fromColumn : 0;
        const int to = line == toLine ? toColumn : static_cast<int>(ly::Utf8Length(text));
        // Lines are parted by the Windows clipboard's line ending, so selecting from column 1 of
        // "ab" to column 1 of "cd" gives "b", a break and "c".
        if (line > fromLine) out += "\r\n";
        out += Characters(text, from, to);
    }
    return out;
}

void InPlaceTextEditor::Copy() {
    if (HasSelection()) SetClipboardText(CString(GetSelectedText()));
}

void InPlaceTextEditor::Cut() {
    if (!HasSelection()) return;
    // The copy must come first, since deleting collapses the selection it reads.
    Copy();
    DeleteSelection();
}

bool InPlaceTextEditor::IsCaretAtStart() const { return m_nCaretColumn == 0 && m_nCaretLine == 0; }

bool InPlaceTextEditor::IsCaretAtEnd() const {
    const int last = static_cast<int>(m_text.lines.size()) - 1;
    return m_nCaretLine >= last && m_nCaretColumn >= LineLength(last);
}

// ---- state

void InPlaceTextEditor::SetText(const TextBlock& text) {
    m_text = text;
    // Editing indexes the caret's line directly, so the text must hold at least one line, even if
    // it is empty. The modified flag is left as it was.
    if (m_text.lines.empty()) m_text.lines.emplace_back();
    Clamp();
    CollapseSelection();
}

void InPlaceTextEditor::SetCaret(int column, int line) {
    m_nCaretColumn = column;
    m_nCaretLine = line;
    Clamp();
    CollapseSelection();
}

// The line is settled before the column, whose limit depends on it. Adding an empty line first
// keeps the upper bound from being -1, which std::clamp does not allow.
void InPlaceTextEditor::Clamp() {
    if (m_text.lines.empty()) m_text.lines.emplace_back();
    const int last = static_cast<int>(m_text.lines.size()) - 1;
    m_nCaretLine = std::clamp(m_nCaretLine, 0, last);
    m_nCaretColumn = std::clamp(m_nCaretColumn, 0, LineLength(m_nCaretLine));
}

void InPlaceTextEditor::CollapseSelection() {
    m_nSelAnchorColumn = m_nSelEndColumn = m_nCaretColumn;
    m_nSelAnchorLine = m_nSelEndLine = m_nCaretLine;
}

void InPlaceTextEditor::RestartCaret() {
    m_bCaretHidden = 0;
    // Setting a timer that already runs under the same number restarts it, so the caret stays
    // visible for a full period after each action.
    if (m_pView && m_pView->GetSafeHwnd()) m_pView->SetTimer(kCaretTimer, kCaretPeriod);
}

void InPlaceTextEditor::NormalisedSelection(int& fromColumn, int& fromLine, int& toColumn,
                                            int& toLine) const {
    // Lines are compared first and columns only on the same line: anchor column 5 and end column 2
    // come out as 2 to 5.
    const bool anchorFirst = m_nSelAnchorLine < m_nSelEndLine ||
                             (m_nSelAnchorLine == m_nSelEndLine && m_nSelAnchorColumn <= m_nSelEndColumn);
    fromColumn = anchorFirst ? m_nSelAnchorColumn : m_nSelEndColumn;
    fromLine = anchorFirst ? m_nSelAnchorLine : m_nSelEndLine;
    toColumn = anchorFirst ? m_nSelEndColumn : m_nSelAnchorColumn;
    toLine = anchorFirst ? m_nSelEndLine : m_nSelAnchorLine;
}

int InPlaceTextEditor::LineLength(int line) const {
    // A line outside the text has length 0, so IsCaretAtEnd can pass -1 for a text without lines.
    if (line < 0 || static_cast<std::size_t>(line) >= m_text.lines.size()) return 0;
    return static_cast<int>(ly::Utf8Length(m_text.lines[static_cast<std::size_t>(line)]));
}
