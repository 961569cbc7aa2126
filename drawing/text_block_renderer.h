#pragma once
// Measures, hit-tests and draws a multi-line text block in the font of one of the score's text
// styles. Made for one drawing or measuring and destroyed right after it.
//
// Lines are UTF-8; character positions count characters (not bytes).
#include <cstdint>
#include <string>
#include <utility>

#include "platform/gdi.h"
#include "score/textblock.h"

class CETextStyleMgr;
struct tagETextStyle;

class TextBlockRenderer {
public:
    // The style's font with its height scaled for the device: trunc(style height x 127 x
    // scale x 0.0075) (style heights are points x 4/3, scale is pixels per 100 page units).
    // A style index outside STYLES (or no styles at all) uses the fixed default text style.
    TextBlockRenderer(CDC* dc, const TextBlock& block, const CETextStyleMgr* styles, double scale,
                      bool centred);
    ~TextBlockRenderer();
    TextBlockRenderer(const TextBlockRenderer&) = delete;
    TextBlockRenderer& operator=(const TextBlockRenderer&) = delete;

    // -height of the font x number of lines.
    std::int32_t GetHeight() const;
    // Draws the lines hanging down from y: line i has its bottom at y - height x (i + 1).
    void Draw(int x, int y);

    // Widths by the device's text extent.
    std::int32_t LineWidthByExtent(const std::string& line);
    std::int32_t MaxLineWidthByExtent();
    // Widths from the table of character advances (A + B + C).
    std::int32_t LineWidthUpTo(const std::string& line, int n);
    std::int32_t LineWidth(const std::string& line);
    std::int32_t MaxLineWidth();

    // (line, character) at (x, y) measured from the block's top left: the character is the
    // first whose right edge reaches x, -1 when x <= 0, the line's length beyond its end.
    std::pair<int, int> HitTest(int x, int y);
    // A caret before CHARACTER of LINE, drawn by XOR so that drawing it again removes it.
    void DrawCaret(int x, int y, int line, int character);
    // Fills the selected part of each line with DC's current brush.
    void DrawSelection(CDC* dc, int x, int y, int fromCharacter, int fromLine, int toCharacter, int toLine);

    const LOGFONT& GetLogFont() const { return m_logFont; }
    // The style the block is drawn in (the fallback style for an index outside the table).
    const tagETextStyle& GetStyle() const { return *m_style; }
    bool UsesFallbackStyle() const { return m_fallback; }

private:
    void Select();
    void Deselect();
    void FillWidths();
    std::int32_t CharWidth(char32_t c);
    std::string Line(int i) const;

    const TextBlock* m_block;
    const CETextStyleMgr* m_styles;
    const tagETextStyle* m_style = nullptr;
    bool m_fallback = false;
    CDC* m_dc;
    LOGFONT m_logFont{};
    CFont m_font;
    bool m_centred;
    std::int32_t m_widths[256] = {};
    bool m_widthsReady = false;
    CFont* m_savedFont = nullptr;
    int m_selectDepth = 0;
};
