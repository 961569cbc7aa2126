#pragma once
// What the laid-out page model (pages, lines of bars and their staff rows) reads and writes of
// the score grid: the bars (CSystem), the staves (CStaff) and the part that owns both. The grid
// classes implement these interfaces beside their other bases.
#include <cstdint>
#include <string>
#include <vector>

#include "score/grid_seams.h"

class CEditTransaction;
class CMeasure;
class ScoreLine;
class ScorePage;

namespace ly {

// Bar parameters the page model reads (CSystem::GetParamValue).
enum BarLayoutParam : int {
    kBarTopGap = 0,
    kBarLeftIndent = 1,
    kBarRightIndent = 2,
    kBarNameOffset = 3,
    kBarHeaderGap = 4,
};

// Rows of the per-staff tables of the staff dialogs (one per staff index below it).
inline constexpr int kStaffTableRows = 100;

// Staff-group flags of a staff (its bracketing word).
enum StaffGroupFlags : std::uint32_t {
    kGroupBarlineMember = 1,
    kGroupBarlineStart = 2,
    kGroupBarlineEnd = 4,
    kGroupBraceMember = 16,
    kGroupBraceStart = 32,
    kGroupBraceEnd = 64,
    kGroupGrandMember = 256,
    kGroupGrandStart = 512,
    kGroupGrandEnd = 1024,
    kGroupBarlineBits = kGroupBarlineMember | kGroupBarlineStart | kGroupBarlineEnd,
    kGroupBraceBits = kGroupBraceMember | kGroupBraceStart | kGroupBraceEnd,
    kGroupGrandBits = kGroupGrandMember | kGroupGrandStart | kGroupGrandEnd,
};

// A staff as the page model reads it.
class ILayoutStaff {
public:
    virtual ~ILayoutStaff() = default;
    // The staff's stored number (its index in the part).
    virtual int GetStaffNumber() const = 0;
    virtual int GetLineCount() const = 0;
    // 0 an ordinary staff, 1 ossia above, 2 ossia below.
    virtual int GetOssiaKind() const = 0;
    virtual std::uint32_t GetBracketing() const = 0;
    // The staff's hidden flag.
    virtual bool IsStaffHidden() const = 0;
    // Index among the part's shown staves, -1 when hidden.
    virtual int GetShownIndex() const = 0;
    // The part's staff before and after this one (null at the ends).
    virtual ILayoutStaff* GetPrevLayoutStaff() const { return nullptr; }
    virtual ILayoutStaff* GetNextLayoutStaff() const { return nullptr; }
};

// The time signature in force in a bar, by value.
struct TimeSignatureValue {
    int numerator = 0;
    int denominator = 0;
    bool showCourtesy = false;
    bool operator==(const TimeSignatureValue& o) const {
        return numerator == o.numerator && denominator == o.denominator;
    }
};

// A bar as the page model reads and writes it (besides what its measures read of it).
class ILayoutBar : public IMeasureBar {
public:
    // Number of staves of the bar (its measure count).
    virtual int GetMeasureCount() const = 0;
    // The measure of staff I (null outside the bar).
    virtual CMeasure* GetMeasure(int staffIndex) const = 0;
    virtual ILayoutStaff* GetStaff(int staffIndex) const = 0;
    // Parameters 0 to 4 (BarLayoutParam).
    virtual std::int32_t GetParamValue(int index) const = 0;
    // The width the line gives the bar (its nominal width stretched to the line).
    virtual void SetActualWidth(std::int32_t width) = 0;
    // Where the bar's position 0 lies, and the room kept for courtesy signatures at its end.
    virtual void SetContentInset(std::int32_t inset) = 0;
    virtual void SetEndReserve(std::int32_t reserve) = 0;
    // Room for the bar's own time signature at staff-line distance D (0 without one).
    virtual std::int32_t GetTimeSignatureWidth(std::int32_t lineDistance) const = 0;
    // The time signature in force; false when there is none.
    virtual bool GetTimeSignature(TimeSignatureValue& out) const = 0;
    // The next bar of the part, or null.
    virtual ILayoutBar* GetNextBar() const = 0;
};

// Where a line of the laid-out part lies in the part's bars.
struct LineSpan {
    int firstBar = 0;  // index of the line's first bar
    int barCount = 0;
    // The line's width: the page's usable width less the first bar's left and right indents.
    std::int32_t width = 0;
};

// The pages of a part as the page flow made them. The part owns them (and deletes them before its
// grid); the page model provides the object.
class PartPages {
public:
    virtual ~PartPages() = default;
    virtual int GetPageCount() const = 0;
    // Null outside the list.
    virtual ScorePage* GetPage(int index) const = 0;
    // The first line, in page order, whose first and last bars' indexes enclose BARINDEX; false
    // when no line holds it.
    virtual bool FindLineOfBar(int barIndex, LineSpan& span) const = 0;
    // Tells every page its place in the score's list of all pages, from FIRST on.
    virtual void NumberPages(int first) = 0;

    // ---- passes over every line, recorded in TRANSACTION's open group
    // Every line's other bars take its first bar's parameters and measure spacing.
    virtual void UnifyLineBarParams(CEditTransaction& transaction) = 0;
    // Every line whose first bar's index is at least BARINDEX deletes its row of STAFF.
    virtual void DeleteStaffRowsFrom(CEditTransaction& transaction, const ILayoutStaff* staff,
                                     int barIndex) = 0;
    // The first line, in page order, that holds BAR; null when none does.
    virtual ScoreLine* FindLineOfObject(const ILayoutBar* bar) const = 0;
};

// What the score keeps for the page model of all its parts (the pools that rows take their records
// from). The score deletes it after its parts.
class ScoreLayoutState {
public:
    virtual ~ScoreLayoutState() = default;
};

// A part as its pages read it.
class ILayoutPart {
public:
    virtual ~ILayoutPart() = default;
    virtual ScorePage* GetPrevPage(const ScorePage* page) const = 0;
    virtual ScorePage* GetNextPage(const ScorePage* page) const = 0;
    virtual bool IsFirstPage(const ScorePage* page) const = 0;
    // The path of the page image of page INDEX; false when it has none.
    virtual bool GetPageImage(int pageIndex, std::string& path) const = 0;
    virtual int GetStaffCount() const = 0;
    virtual ILayoutStaff* GetLayoutStaff(int index) const = 0;
    // Index of the N-th staff that is not an ossia staff; the staff count when there is none.
    virtual int GetNormalStaffIndex(int n) const = 0;
};

}  // namespace ly
