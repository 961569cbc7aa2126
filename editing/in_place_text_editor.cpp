#include "editing/in_place_text_editor.h"

InPlaceTextEditor::InPlaceTextEditor(std::int32_t x, std::int32_t y, double scale, CScrollZoomView* view,
                                     const CETextStyleMgr* styles)
    : m_anchorX(x),
      m_anchorY(y),
      m_rect(x, y, x + 100, y + 100),
      m_pStyles(styles),
      m_scale(scale),
      m_pView(view) {}

InPlaceTextEditor::~InPlaceTextEditor() = default;

void InPlaceTextEditor::Draw(CDC* dc, bool showCaret) {
    (void)dc;
    (void)showCaret;
}

void InPlaceTextEditor::DrawMeasured(CDC* dc, bool showCaret) {
    (void)dc;
    (void)showCaret;
}

bool InPlaceTextEditor::HitTest(CPoint point, bool newAnchor) {
    (void)newAnchor;
    return Contains(point);
}

void InPlaceTextEditor::OnMouseMove(CPoint point, std::uint32_t flags) {
    (void)point;
    (void)flags;
}

bool InPlaceTextEditor::OnKey(std::uint32_t key, bool shift) {
    (void)key;
    (void)shift;
    return true;
}

bool InPlaceTextEditor::InsertChar(char32_t character) {
    (void)character;
    return false;
}

std::string InPlaceTextEditor::GetSelectedText() const { return std::string(); }
void InPlaceTextEditor::Copy() {}
void InPlaceTextEditor::Cut() {}
void InPlaceTextEditor::DeleteSelection() {}
bool InPlaceTextEditor::IsCaretAtStart() const { return m_nCaretColumn == 0 && m_nCaretLine == 0; }
bool InPlaceTextEditor::IsCaretAtEnd() const { return false; }
void InPlaceTextEditor::SetText(const TextBlock& text) { m_text = text; }

void InPlaceTextEditor::SetCaret(int column, int line) {
    m_nCaretColumn = column;
    m_nCaretLine = line;
}
