#pragma once
// The in-place editor of a text or a lyric syllable typed on the page: the lines being typed,
// a caret and a selection, drawn with the text's style at the view's scale. It changes nothing
// in the score; the score editor stores what it holds when it closes it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "score/textblock.h"

class CDC;
class CScrollZoomView;
class CETextStyleMgr;

class InPlaceTextEditor {
public:
    // The view's caret-blink timer and its period.
    static constexpr std::uintptr_t kCaretTimer = 3;
    static constexpr unsigned kCaretPeriod = 500;

    // An empty text at (X, Y) window units; STYLES is the document's text-style table; the
    // caret blink timer of VIEW (may be null) starts.
    InPlaceTextEditor(std::int32_t x, std::int32_t y, double scale, CScrollZoomView* view,
                      const CETextStyleMgr* styles);
    virtual ~InPlaceTextEditor();
    InPlaceTextEditor(const InPlaceTextEditor&) = delete;
    InPlaceTextEditor& operator=(const InPlaceTextEditor&) = delete;

    // Measures the text on DC and fits the rectangle round it (not while the caret is hidden).
    void Layout(CDC* dc);
    void Draw(CDC* dc, bool showCaret);
    // The same without the selection background.
    void DrawMeasured(CDC* dc, bool showCaret);
    // False when POINT lies outside; otherwise the caret goes to the character there, and the
    // selection collapses there (NEWANCHOR) or its end follows the caret.
    bool HitTest(CPoint point, bool newAnchor);
    void OnMouseMove(CPoint point, std::uint32_t flags);
    // Caret and editing keys; always true.
    bool OnKey(std::uint32_t key, bool shift);
    // False for a character below 32 and for 127.
    bool InsertChar(char32_t character);
    std::string GetSelectedText() const;
    void Copy();
    void Cut();
    void DeleteSelection();
    bool IsCaretAtStart() const;
    bool IsCaretAtEnd() const;
    bool HasSelection() const {
        return m_nSelAnchorColumn != m_nSelEndColumn || m_nSelAnchorLine != m_nSelEndLine;
    }

    // The text and where it stands.
    TextBlock& GetText() { return m_text; }
    const TextBlock& GetText() const { return m_text; }
    void SetText(const TextBlock& text);
    const CRect& GetRect() const { return m_rect; }
    bool Contains(CPoint point) const { return m_rect.PtInRect(point) != FALSE; }
    int GetCaretColumn() const { return m_nCaretColumn; }
    int GetCaretLine() const { return m_nCaretLine; }
    // The caret to (COLUMN, LINE), clamped; the selection collapses there.
    void SetCaret(int column, int line);
    char GetSeparator() const { return m_separator; }
    void SetSeparator(char separator) { m_separator = separator; }
    bool IsModified() const { return m_bModified != 0; }
    void SetModified(bool modified) { m_bModified = modified ? 1 : 0; }
    // Timer 3: the caret shows or hides.
    void ToggleCaret() { m_bCaretHidden = m_bCaretHidden ? 0 : 1; }
    bool IsCaretHidden() const { return m_bCaretHidden != 0; }
    // Centred text keeps its anchor in the middle (lyric syllables).
    void SetCentred(bool centred) { m_bCentred = centred; }
    bool IsCentred() const { return m_bCentred; }
    std::int32_t GetAnchorX() const { return m_anchorX; }
    std::int32_t GetAnchorY() const { return m_anchorY; }

protected:
    // Backspace: the selection goes unless FORCED; else the character before the caret, or the
    // line break before it.
    void DeleteBackwards(bool forced);
    void Clamp();
    void CollapseSelection();
    // The caret shows and its blink timer starts again.
    void RestartCaret();
    // The selection's start and end, the start being the earlier one.
    void NormalisedSelection(int& fromColumn, int& fromLine, int& toColumn, int& toLine) const;
    int LineLength(int line) const;

    std::int32_t m_anchorX;
    std::int32_t m_anchorY;
    CRect m_rect;
    TextBlock m_text;
    const CETextStyleMgr* m_pStyles;
    std::int32_t m_nCaretColumn = 0;
    std::int32_t m_nCaretLine = 0;
    std::int32_t m_nSelAnchorColumn = 0;
    std::int32_t m_nSelEndColumn = 0;
    std::int32_t m_nSelAnchorLine = 0;
    std::int32_t m_nSelEndLine = 0;
    double m_scale;
    CScrollZoomView* m_pView;
    std::uint8_t m_bCaretHidden = 0;
    char m_separator = ' ';
    std::uint8_t m_bModified = 0;
    bool m_bCentred = false;
};
