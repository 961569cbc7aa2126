#pragma once
// The single object through which a score is drawn: the output device and its scale, the
// score fonts, the colour table, stacks of pens, brushes, text colours and raster operations,
// and the staff geometry of the pages and staff rows registered for the current paint.
//
// Coordinates given to drawing operations are page units (1/9144 inch) relative to the x origin
// and staff positions; they become device pixels as px(x) = trunc((x + originX) x scale x 0.01).
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "drawing/score_fonts.h"
#include "platform/gdi.h"

class CETextStyleMgr;
class IPropertiesOwner;
class LineStaff;
class ScorePage;
class ScaledPageImage;
struct LayoutRecord;
struct TextBlock;

namespace ly {

// Colour flags of a drawn chunk.
enum ColourFlags : std::uint32_t {
    kColourSelected = 0x01,
    kColourHighlighted = 0x02,
    kColourHighlightedSlice = 0x04,
    kColourFullStrength = 0x08,
    kColourHidden = 0x10,
    kColourPageBackground = 0x20,
    kColourCallers = 0x40,
    kColourPlainBlack = 0x80,
};

// Colour flags a staff row passes to its chunks: plain black for output without an editing
// controller (or when the editor asks for plain output), full strength on the active row.
constexpr std::uint32_t RowColourFlags(bool plainOutput, bool activeRow) {
    return plainOutput ? kColourPlainBlack : activeRow ? kColourFullStrength : 0u;
}
// A chunk adds its own state: selected, and drawn as hidden while it is flagged.
constexpr std::uint32_t ChunkColourFlags(std::uint32_t rowFlags, bool selected, bool flagged) {
    return rowFlags | (selected ? kColourSelected : 0u) | (flagged ? kColourHidden : 0u);
}

// Entries of the colour table.
enum ColourEntry : int {
    kColourVoice1 = 0,  // to 3
    kColourHiddenSymbol = 4,
    kColourHiddenVoice1 = 5,  // to 8
    kColourEntrySelected = 9,
    kColourEntryHighlighted = 10,
    kColourEntryHighlightedSlice = 11,
    kColourPage = 12,
    kColourImagePage = 13,
    kColourError = 14,
    kColourSelectedMeasure = 15,
    kColourMargins = 16,
    kColourEntries = 17,
};

// Program settings of the colours: the default colour, then the 17 table entries.
inline constexpr std::int32_t kDefaultColourSetting = 1552;
extern const std::int32_t kColourSettings[kColourEntries];
// Their defaults.
inline constexpr COLORREF kDefaultColourDefault = RGB(0, 0, 0);
extern const COLORREF kColourDefaults[kColourEntries];

// Step codes and staff positions.
inline constexpr std::int32_t kStepBottomLine = 0x8000;
inline constexpr std::int32_t kStepOwnRow = 0x80000;
inline constexpr std::int32_t kStepRowAbove = 0x200000;
inline constexpr std::int32_t kStepRowBelow = 0x10000;
inline constexpr std::int32_t kStepSelectorMask = 0x2F0000;

// Flags of a staff record.
enum StaffRecordFlags : std::uint32_t {
    kRowFirstOfLine = 0x01,
    kRowLastOfLine = 0x02,
    kRowNotGroupStart = 0x04,
    kRowNotGroupEnd = 0x08,
};

// An x range of a staff row in page units relative to the row's left edge.
struct RowRange {
    std::int32_t from = 0;
    std::int32_t to = 0;
};

// One registered staff row, in pixels unless stated.
struct StaffRecord {
    std::int32_t top = 0;       // y of the top line
    std::int32_t spacing = 0;   // distance between two lines, at least 2
    double spacingExact = 0.0;  // unrounded
    std::int32_t lines = 0;
    std::int32_t x = 0;  // page units: left edge of the row
    std::int32_t spaceAbove = 0;
    std::int32_t spaceBelow = 0;
    std::int32_t rowCount = 0;  // staff rows of the row's line
    bool partlyVisible = false;
    std::vector<RowRange> visibleRanges;
    std::uint32_t flags = 0;
    std::int32_t staffNumber = 0;
};

// One registered page: its paper on the drawing surface in page units, and its staff rows.
struct PageRecord {
    std::vector<StaffRecord> staves;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t topMargin = 0, leftMargin = 0, bottomMargin = 0, rightMargin = 0;
};

// The articulation block of a chord: signed bytes whose sign gives the side (negative above,
// positive below): 0 staccato, 1 accent, 2 soft accent, 3 turn, 4 tenuto, 5 mordent, 6 inverted
// mordent, 8 bow (-1 down bow above, 1 below, -2 up bow above, 2 below), 9 "sf" (1) or "sfz" (2),
// 13 and 14 the ornament accidentals (accidental codes).
using ArticulationBlock = std::array<std::int8_t, 15>;

// Something that draws a chord diagram (a guitar chord's drawer).
class IChordDiagram {
public:
    virtual ~IChordDiagram() = default;
    // Draws at (X, Y) in device pixels; mode 0 grid, marks and texts, 1 without the name, 2 the
    // name only.
    virtual void Draw(CDC* dc, int x, int y, int size, double scale, COLORREF gridColour, COLORREF markColour,
                      std::uint32_t flags, int mode) = 0;
};

// The arguments of CScoreDrawContext::AddStaffRow.
struct StaffRowArgs {
    std::int32_t staffNumber = 0;
    LineStaff* row = nullptr;
    std::int32_t xOffset = 0;     // the line's indent
    std::int32_t spaceAbove = 0;  // page units
    std::int32_t lines = 5;
    std::int32_t lineDistance = 0;  // page units
    std::int32_t spaceBelow = 0;
    std::int32_t rowsInLine = 1;
    bool notGroupStart = false;
    bool notGroupEnd = false;
    bool firstOfLine = false;
    bool lastOfLine = false;
    bool partlyVisible = false;
    std::vector<RowRange> visibleRanges;
};

}  // namespace ly

class CScoreDrawContext : public CScoreFonts {
public:
    static constexpr std::int32_t kPageGap = 457;

    explicit CScoreDrawContext(const CETextStyleMgr* textStyles);
    // Pens and brushes of the stacks still in the bound device are taken out of it (their
    // displaced objects, or stock ones, go back) before they are freed.
    ~CScoreDrawContext() override;

    // The scale for a printer: its pixels per inch (the smaller resolution) x 97 / 9144.
    static double PrinterScale(int dpiX, int dpiY) {
        return static_cast<double>((dpiX < dpiY ? dpiX : dpiY) * 97) / 9144.0;
    }

    // ---- lifetime
    // Forgets all pages and rows and starts placing pages for LAYOUT_MODE (0 right, 1 and 3
    // below, 2 two per row, 4 every page at (0, 0)).
    void Reset(std::int32_t layoutMode);
    // The document settings the text-style fonts come from.
    void SetTextStyles(const IPropertiesOwner* settingsOwner) { SetTextStyleSettings(settingsOwner); }
    // Binds DC, reads the colours, computes the line width and drops the fonts.
    void BeginDraw(CDC* dc, bool printing);
    // Unbinds the device (after taking back what the stacks hold in it): every drawing
    // operation does nothing until the next BeginDraw.
    void DetachDC();

    // ---- state
    double GetScale() const { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }
    CDC* GetDC() const { return m_dc; }
    HDC GetHDC() const { return m_hdc; }
    bool IsPrinting() const { return m_printing; }
    std::int32_t GetLineWidth() const { return m_lineWidth; }
    std::int32_t GetPageGap() const { return m_pageGap; }
    std::int32_t GetExtentBottom() const { return m_extentBottom; }
    std::int32_t GetExtentRight() const { return m_extentRight; }
    bool GetRehearsalLetters() const { return m_rehearsalLetters; }
    void SetRehearsalLetters(bool letters) { m_rehearsalLetters = letters; }
    bool GetVoiceColours() const { return m_voiceColours; }
    void SetVoiceColours(bool on) { m_voiceColours = on; }
    const CETextStyleMgr* GetTextStyles() const { return m_textStyles; }
    std::int32_t GetLayoutMode() const { return m_layoutMode; }
    COLORREF GetDefaultColour() const { return m_defaultColour; }
    COLORREF GetColour(int entry) const;

    // ---- x origin (page units)
    std::int32_t GetOriginX() const { return m_originX; }
    void SetOriginX(std::int32_t x) { m_originX = x; }
    void PushOrigin() { m_originStack.push_front(m_originX); }
    void PopOrigin();

    // ---- unit conversions
    // trunc((x + originX) x scale x 0.01)
    std::int32_t Px(std::int32_t x) const;
    // trunc(length x scale x 0.01), without the origin
    std::int32_t PxLength(std::int32_t length) const;
    // pixels x 100 / scale
    std::int32_t ToPageUnits(std::int32_t pixels) const;

    // ---- colours and state stacks
    COLORREF ColourFor(int voiceIndex, std::uint32_t flags, COLORREF colour) const;
    COLORREF ActiveStaffTint() const;
    void PushPen(COLORREF colour, int width, int style);
    void PushBrush(COLORREF colour);
    void PushTextColour(COLORREF colour);
    void PushColour(COLORREF colour);
    void PushRop2(int mode);
    void PopPens(int n);
    void PopBrushes(int n);
    void PopTextColours(int n);
    void PopRop2(int n);
    void BeginChunk(std::uint32_t flags, int voiceIndex, COLORREF colour);
    void EndChunk(int n);
    std::size_t PenDepth() const { return m_penStack.size(); }
    std::size_t BrushDepth() const { return m_brushStack.size(); }
    std::size_t TextColourDepth() const { return m_textColourStack.size(); }
    std::size_t Rop2Depth() const { return m_rop2Stack.size(); }

    // Inverts a frame of the given thickness inside RECT (clipped to CLIP) and in the same
    // operation inverts back the frame drawn last time (LAST_RECT, null when none).
    void DrawDragFrame(const RECT* rect, int width, int height, const RECT* lastRect, int lastWidth,
                       int lastHeight, const RECT* clip, const RECT* lastClip);

    // ---- registration of pages and staff rows
    void AddPage(ScorePage* page, std::int32_t paperWidth, std::int32_t paperHeight, std::int32_t leftMargin,
                 std::int32_t topMargin, std::int32_t rightMargin, std::int32_t bottomMargin,
                 std::int32_t reserved1, std::int32_t reserved2, bool rowBreak);
    void AddStaffRow(const ly::StaffRowArgs& args);
    std::int32_t GetCursorY() const { return m_cursorY; }
    // Moves the place of the next staff row down by DY page units.
    void MoveCursorY(std::int32_t dy) { m_cursorY += dy; }
    std::int32_t GetNextPageX() const { return m_nextPageX; }
    std::int32_t GetNextPageY() const { return m_nextPageY; }

    // ---- selection
    void SelectStaff(LineStaff* row);
    // Makes a registered page current (no row selected); nothing for a page not registered.
    void SelectPage(const ScorePage* page);
    // Selects ROW and answers its staff height in pixels, (lines - 1) x spacing.
    std::int32_t SelectStaffOf(LineStaff* row);
    // originX = the current row's left edge; answers it and the row's record (null when none).
    std::pair<std::int32_t, const ly::StaffRecord*> UseRowOrigin();
    LineStaff* GetCurrentRow() const { return m_currentRow; }
    CPoint GetRowCorner(LineStaff* row);
    std::int32_t StaffSpacing() const;
    int GetCurrentPage() const { return m_currentPage; }
    int GetCurrentStaff() const { return m_currentStaff; }
    // Page and staff index of a registered row; (-1, -1) when it is not registered.
    std::pair<int, int> FindRow(const LineStaff* row) const;
    int FindPage(const ScorePage* page) const;
    const std::vector<ly::PageRecord>& GetPages() const { return m_pages; }
    const ly::StaffRecord* GetCurrentStaffRecord() const;

    // ---- vertical conversions on the current page
    std::int32_t StepCodeToY(std::int32_t code) const;
    std::int32_t StepToY(std::int32_t position) const;
    double StepCodeToYExact(std::int32_t code) const;
    double StepToYExact(std::int32_t position) const;
    std::uint16_t YToStepCode(std::int32_t y, int page, int staff) const;
    std::int32_t YToStaffStep(std::int32_t y, bool allowNeighbours, std::int32_t preferredSelector) const;
    std::int32_t YToStaffPosition(std::int32_t y, bool allowNeighbours, std::int32_t preferredPosition) const;

    // ---- page queries
    CPoint GetPageOrigin(int page) const;
    CPoint GetPageOriginUnits(int page) const;
    CPoint GetPageOriginUnchecked(int page) const;
    CRect GetPageRect(int page) const;
    CRect GetPageRectWithShadow(int page) const;
    int PageAtPoint(POINT pageUnits) const;
    CRect GetStaffRowRect() const;

    // ---- visible ranges and clipping
    void SetRowRanges(const std::vector<ly::RowRange>& ranges);
    static bool IsHiddenAt(const ly::StaffRecord& record, std::int32_t x);
    void ClipToRowRanges(const std::vector<ly::RowRange>& ranges);
    void ResetClip();
    bool IsRangeVisible(const ly::RowRange* range, const RECT* rect) const;

    // ---- symbol glyphs and texts at staff positions (x in page units from originX)
    void DrawNoteHeadAt(std::int32_t x, int type, std::int32_t step, bool rightAligned, int shape);
    void DrawGraceHeadAt(std::int32_t x, std::int32_t step, bool rightAligned);
    void DrawAccidentalAt(std::int32_t x, std::int32_t step, int code);
    void DrawSmallAccidentalAt(std::int32_t x, std::int32_t step, int code);
    // A stem from the outer head to LENGTH beyond it (positive up from HIGHSTEP, else down from
    // LOWSTEP), with the flags of TYPE and TREMOLO strokes.
    void DrawStem(std::int32_t x, int type, std::int32_t lowStep, std::int32_t highStep, std::int32_t length,
                  bool grace, int tremolo);
    // The marks of BLOCK and the fermata stacked from the free places ABOVE and BELOW the chord.
    void DrawArticulations(std::int32_t x, std::int32_t above, std::int32_t below,
                           const ly::ArticulationBlock& block, int fermata);
    void DrawDots(std::int32_t x, int dots, int count, const std::int32_t* steps);
    void DrawRestAt(std::int32_t x, int type, std::int32_t step);
    void DrawClefAt(int type, std::int32_t x, std::int32_t step, bool small);
    void DrawKeySignatureAt(std::int32_t x, int accidental, int naturals, const std::int32_t* naturalSteps,
                            int count, const std::int32_t* steps);
    void DrawTimeSignatureAt(std::int32_t x, int numerator, int denominator);
    void DrawDynamicsAt(std::int32_t x, std::int32_t position, int kind);
    void DrawDynamicsTextAt(std::int32_t x, std::int32_t position, const std::string& text);
    void DrawTempoWordAt(std::int32_t x, std::int32_t position, int kind);
    void DrawTempoTextAt(std::int32_t x, std::int32_t position, const std::string& text);
    void DrawExpressionAt(std::int32_t x, std::int32_t position, const std::string& text);
    void DrawBreathAt(std::int32_t x, std::int32_t position);
    void DrawPedalAt(std::int32_t x, std::int32_t position, int kind);
    void DrawRehearsalAt(std::int32_t x, std::int32_t position, int kind);
    void DrawMetronomeMarkAt(std::int32_t x, std::int32_t position, int beatType, int dots, int bpm);
    void DrawTextBlockAt(std::int32_t x, std::int32_t position, const TextBlock& block);
    void DrawGuitarChordAt(std::int32_t x, std::int32_t position, int size, ly::IChordDiagram& drawer,
                           std::uint32_t flags, int mode);
    void DrawJumpAt(std::int32_t x, std::int32_t position, int kind);
    void DrawLyric(std::int32_t x, std::int32_t position, int line, int offset, const std::string& text);
    void DrawLyricLine(std::int32_t xFrom, std::int32_t xTo, std::int32_t position, int line, int offset,
                       const std::string& text, bool snap);

    // ---- lines, curves and measure marks
    // Device thicknesses: a hundredth of an inch, twice and three times that.
    std::int32_t ThinLine() const;
    std::int32_t GapLine() const;
    std::int32_t ThickLine() const;
    void DrawMeasureFrame(std::int32_t width, bool repeatLast, bool selected, bool error,
                          bool fillBackground);
    void DrawMultiRest(std::int32_t x, int count);
    // KIND 1 grace chord, 2 whole or breve, 0 other.
    void DrawLedgerLines(std::int32_t x, std::int32_t lowLeft, std::int32_t highLeft, std::int32_t lowRight,
                         std::int32_t highRight, int kind);
    // Barline KIND 1 to 8 at originX; PLAIN draws a single line through every row.
    void DrawBarline(int kind, bool plain, bool atLineEnd);
    // One stroke (device LEFT and WIDTH) through the rows of the line from the current (first) row.
    void DrawBarlineStroke(std::int32_t left, std::int32_t width, bool connectAll);
    // Repeat dots at device X in every visible row of the line.
    void DrawRepeatDots(std::int32_t x);
    // ENDINGS: bit n - 1 for ending n.
    void DrawEnding(bool noEnd, bool noStart, std::uint32_t endings, bool hasEnd);
    std::int32_t DrawMeasureNumber(int number);
    void DrawBeams(int count, std::int32_t length, std::int32_t rise, std::int32_t x, std::int32_t clipFrom,
                   std::int32_t clipTo, std::int32_t position, bool upward, bool thin);
    void DrawTremoloBeams(int count, std::int32_t length, std::int32_t rise, std::int32_t x,
                          std::int32_t clipFrom, std::int32_t clipTo, std::int32_t position, bool upward);
    // A cubic Bezier through four device points, thickness in pixels.
    static void DrawCurve(CDC* dc, const POINT points[4], int thickness);
    // Four control points (x page units, staff positions).
    void DrawSlur(const POINT points[4], std::int32_t clipFrom, std::int32_t clipTo);
    void DrawTuplet(std::int32_t x0, std::int32_t position0, std::int32_t clipFrom, std::int32_t clipTo,
                    std::int32_t x1, std::int32_t position1, const std::string& text, int kind);
    void DrawHairpin(std::int32_t x0, std::int32_t clipFrom, std::int32_t clipTo, std::int32_t x1,
                     bool crescendo, std::int32_t positionA, std::int32_t positionB);
    void DrawDashedHookLine(std::int32_t x, std::int32_t clipFrom, std::int32_t clipTo, std::int32_t xEnd,
                            std::int32_t position, std::int32_t hookPosition, std::int32_t gap);
    void DrawOctaveLine(bool withText, std::int32_t x, std::int32_t clipFrom, std::int32_t clipTo,
                        std::int32_t xEnd, bool alta, std::int32_t position);
    void DrawCrescendoLine(std::int32_t x, std::int32_t position, bool crescendo, std::uint32_t flags,
                           bool withLine, std::int32_t lineX, std::int32_t clipFrom, std::int32_t clipTo,
                           std::int32_t xEnd);
    void DrawTempoChangeLine(std::int32_t x, std::int32_t position, int kind, std::uint32_t flags,
                             bool withLine, std::int32_t lineX, std::int32_t clipFrom, std::int32_t clipTo,
                             std::int32_t xEnd);
    void DrawTrillLine(bool withSign, std::int32_t x, std::int32_t clipFrom, std::int32_t clipTo,
                       std::int32_t xEnd, std::int32_t position, int accidental);
    // STEPS: x offsets of the pedal changes from CLIPFROM.
    void DrawPedalLine(std::int32_t x, std::int32_t clipFrom, std::int32_t clipTo, std::int32_t xEnd,
                       std::int32_t levelPosition, std::int32_t hookPosition,
                       const std::vector<std::int32_t>& steps);
    void DrawPedalLineKind7(std::int32_t x, std::int32_t clipFrom, std::int32_t clipTo, std::int32_t xEnd,
                            std::int32_t positionA, std::int32_t positionB);
    void DrawGlissando(std::int32_t x0, std::int32_t position0, std::int32_t x1, std::int32_t position1,
                       std::int32_t clipFrom, std::int32_t clipTo);
    void DrawArpeggio(std::int32_t x, LineStaff* topRow, std::int32_t topPosition, LineStaff* bottomRow,
                      std::int32_t bottomPosition, bool arrow);
    void DrawVoiceLink(std::int32_t x0, std::int32_t position0, std::int32_t x1, std::int32_t position1,
                       bool dashed, int voiceIndex, std::uint32_t flags);
    // A dashed line in device pixels.
    void DrawDashes(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t dash);

    // ---- page, staff-group and editing marks
    void DrawPageSheet(const ScorePage* page, bool imageBackground);
    void DrawMargins(const ScorePage* page, std::int32_t top, std::int32_t bottom, std::int32_t left,
                     std::int32_t right);
    // ALIGN < 0 left, > 0 right, 0 centred between the margins.
    void DrawPageNumber(const ScorePage* page, bool fromTop, std::int32_t offset, std::int32_t left,
                        std::int32_t right, int align, int number);
    void DrawPageImage(const ScorePage* page, CBitmap* bitmap, const RECT& clip);
    // The scanned page's display copy over the paper (its white left as it is), inside CLIP.
    void DrawPageImage(const ScorePage* page, const ScaledPageImage* image, const RECT& clip);
    void DrawTitle(std::int32_t y, const std::string& text);
    void DrawComposer(std::int32_t y, const std::string& text);
    void DrawStaffName(LineStaff* row, const std::string& text, std::int32_t x, bool abbreviated);
    void DrawBrace(LineStaff* fromRow, LineStaff* toRow, bool bracketToo);
    void DrawBracket(LineStaff* fromRow, LineStaff* toRow);
    void DrawActiveRowsTint(LineStaff* fromRow, LineStaff* toRow);
    void DrawSelectedRows(LineStaff* fromRow, LineStaff* toRow);
    void DrawLayoutHandle(LayoutRecord& record);
    void DrawLayoutLink(LayoutRecord& record);
    CRect DrawRowMarker(std::int32_t x, std::int32_t dy);
    void DrawVelocityBar(std::int32_t x, std::int32_t position);
    void DrawTempoLevel(std::int32_t x0, std::int32_t x1, std::int32_t position);
    void DrawTempoStep(std::int32_t x, std::int32_t position0, std::int32_t position1);
    void DrawGhostHead(std::int32_t x, std::int32_t code);

private:
    // Binds the fonts to the device at the current row's spacing; false without a device.
    bool PrepareFonts();
    void FillBox(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // The device clip region becomes the rectangle (logical pixels) until ResetClip.
    void ClipToRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void DrawBeamSegment(std::int32_t length, std::int32_t rise, std::int32_t x, std::int32_t clipFrom,
                         std::int32_t clipTo, std::int32_t position, bool thin, bool shortened);
    void DrawWordWithLine(bool crescendo, int kind, std::int32_t x, std::int32_t position,
                          std::uint32_t flags, bool withLine, std::int32_t lineX, std::int32_t clipFrom,
                          std::int32_t clipTo, std::int32_t xEnd);
    void DrawHeaderText(int style, std::int32_t x, std::int32_t y, const std::string& text,
                        bool rightAligned);
    // The page record of PAGE, null when it is not registered.
    const ly::PageRecord* PageOf(const ScorePage* page) const;
    // Pixels of a page-unit value, without the origin.
    std::int32_t PagePx(std::int32_t value) const { return PxLength(value); }
    // Top line and bottom line of a registered row in pixels.
    bool RowLines(LineStaff* row, std::int32_t& top, std::int32_t& bottom, std::int32_t& x);

    // The record of row index R of the current page after clamping, and the offset the
    // clamping adds; null without a current page or rows.
    const ly::StaffRecord* ClampedRow(int r, std::int32_t& offset) const;
    int RowForSelector(bool below, bool above) const;
    void Reselect(CGdiObject* displaced, bool pen);
    // Empties the stacks into the bound device, so that it holds no pen or brush of ours.
    void ReleaseDevice();

    double m_scale = 100.0;
    std::int32_t m_extentBottom = 0;
    std::int32_t m_extentRight = 0;
    HDC m_hdc = nullptr;
    CDC* m_dc = nullptr;
    bool m_printing = false;
    std::int32_t m_lineWidth = 1;
    std::int32_t m_pageGap = kPageGap;
    bool m_rehearsalLetters = false;
    bool m_voiceColours = true;
    std::list<CGdiObject*> m_penStack;
    std::list<CGdiObject*> m_brushStack;
    std::list<COLORREF> m_textColourStack;
    std::list<std::int32_t> m_rop2Stack;
    std::unordered_set<CGdiObject*> m_ownObjects;
    // The pens (colour, width, style) and brushes (colour) made for pushes, kept for the next
    // push of the same (a page pushes one for every chunk it draws); owned in m_ownObjects.
    std::map<std::tuple<COLORREF, int, int>, CPen*> m_pens;
    std::map<COLORREF, CBrush*> m_brushes;
    COLORREF m_defaultColour = ly::kDefaultColourDefault;
    COLORREF m_colours[ly::kColourEntries];
    std::int32_t m_currentPage = 0;
    std::int32_t m_currentStaff = -1;
    LineStaff* m_currentRow = nullptr;
    std::map<const LineStaff*, std::pair<int, int>> m_rowIndex;
    std::map<const ScorePage*, int> m_pageIndex;
    std::vector<ly::PageRecord> m_pages;
    const CETextStyleMgr* m_textStyles;
    std::list<std::int32_t> m_originStack;
    std::int32_t m_originX = 0;
    std::int32_t m_cursorY = 0;
    std::int32_t m_nextPageX = 0;
    std::int32_t m_nextPageY = 0;
    std::int32_t m_rowHeight = 0;
    std::int32_t m_pagesInRow = 0;
    std::int32_t m_layoutMode = 0;
};
