#pragma once
// Undoable edits of a part's grid: staves, measures, bars and barlines. Each inverts into its
// partner with the object ids kept.
#include <cstdint>
#include <memory>
#include <string>

#include "operations/operation.h"
#include "score/page_template.h"

class CBarlineChunk;
class CJumpChunk;
class CMeasure;
class CPart;
class CScore;
class CStaff;
class CSystem;

// ---------------------------------------------------------------- staff values

// The staff's own name and abbreviation (empty: the template's).
class COpStaffNameAbbr : public CScoreAtomOperation {
public:
    COpStaffNameAbbr(CStaff* staff, std::string name, std::string abbreviation);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpStaffNameAbbr() = default;
    std::string oldName_, oldAbbreviation_, newName_, newAbbreviation_;
};

// The staff's template index.
class COpStaffTemplate : public CScoreAtomOperation {
public:
    COpStaffTemplate(CStaff* staff, std::int32_t index);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpStaffTemplate() = default;
    std::int32_t newValue_ = 0, oldValue_ = 0;
};

// The staff's bracketing flags.
class COpStaffBracketing : public CScoreAtomOperation {
public:
    COpStaffBracketing(CStaff* staff, std::int32_t flags);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpStaffBracketing() = default;
    std::int32_t newValue_ = 0, oldValue_ = 0;
};

// The program override of a voice's own instrument (255: the template's program).
class COpStaffVoiceInstr : public CScoreAtomOperation {
public:
    COpStaffVoiceInstr(CStaff* staff, int voice, int program);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpStaffVoiceInstr() = default;
    std::int32_t voice_ = 0;
    std::uint8_t newValue_ = 255, oldValue_ = 255;
};

// ---------------------------------------------------------------- staves and measures

// Adds a staff with a given id at an index of the part's grid (its measures come separately).
class COpStaffIns : public CScoreAtomOperation {
public:
    COpStaffIns(CPart* part, int index, std::uint32_t id, int ossiaKind);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpStaffDel;
    COpStaffIns() = default;
    std::uint32_t id_ = 0;
    std::int32_t index_ = 0;
    std::int32_t ossiaKind_ = 0;
};

// Removes a staff from its grid.
class COpStaffDel : public CScoreAtomOperation {
public:
    explicit COpStaffDel(CStaff* staff);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpStaffIns;
    COpStaffDel() = default;
    std::int32_t index_ = 0;
    std::int32_t ossiaKind_ = 0;
};

// Creates an empty measure with a given id in a bar and a staff.
class COpMeasureCreate : public CScoreAtomOperation {
public:
    COpMeasureCreate(CStaff* staff, CSystem* bar, std::uint32_t id);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpMeasureDel;
    COpMeasureCreate() = default;
    std::uint32_t id_ = 0;
};

// Takes a measure out of its bar and staff and destroys it.
class COpMeasureDel : public CScoreAtomOperation {
public:
    explicit COpMeasureDel(CMeasure* measure);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpMeasureCreate;
    COpMeasureDel() = default;
};

// ---------------------------------------------------------------- bars

// Adds a bar through CSystemManager::AddSystem.
class COpSystemIns : public CScoreAtomOperation {
public:
    COpSystemIns(CPart* part, std::uint32_t barId, std::uint32_t barlineId, int index, bool newBarlineBefore);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpSystemDel;
    COpSystemIns() = default;
    std::uint32_t barId_ = 0;
    std::uint32_t barlineId_ = 0;
    std::int32_t index_ = 0;
    bool flag_ = false;
};

// Takes a bar out through CSystem::Detach; FLAG 1 keeps its end barline (the start one goes).
class COpSystemDel : public CScoreAtomOperation {
public:
    COpSystemDel(CSystem* bar, bool flag);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpSystemIns;
    COpSystemDel() = default;
    std::uint32_t barlineId_ = 0;
    std::int32_t index_ = 0;
    bool flag_ = false;
};

// The nominal width of a bar; successive resizes of one bar merge.
class COpSystemResize : public CScoreAtomOperation {
public:
    static constexpr std::int32_t kMergeKey = 2;
    COpSystemResize(CSystem* bar, std::int32_t width);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    bool CanMerge(const COperation& other) const override;
    bool Merge(std::unique_ptr<COperation> other) override;

private:
    COpSystemResize() = default;
    std::int32_t oldWidth_ = 0, newWidth_ = 0;
};

// The multi-measure-rest count of a bar.
class COpSystemSetMultiRest : public CScoreAtomOperation {
public:
    COpSystemSetMultiRest(CSystem* bar, std::int32_t count);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpSystemSetMultiRest() = default;
    std::int32_t newCount_ = 0, oldCount_ = 0;
};

// Exchanges the measure of (first staff, first bar) with that of (second staff, second bar); the
// inverse is the same exchange.
class COpSwapMeasures : public CScoreAtomOperation {
public:
    COpSwapMeasures(CStaff* firstStaff, CSystem* firstBar, CStaff* secondStaff, CSystem* secondBar);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    void ClearResolved() override;

private:
    COpSwapMeasures() = default;
    PathIds secondIds_{};
    PathObjects secondObjects_{};
};

// Bar parameter 0 to 5.
class COpSystemFavSysParam : public CScoreAtomOperation {
public:
    COpSystemFavSysParam(CSystem* bar, int index, std::int32_t value);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpSystemFavSysParam() = default;
    std::int32_t newValue_ = 0, oldValue_ = 0, index_ = 0;
};

// ---------------------------------------------------------------- barlines

// An operation on a barline: the path names its part (level 0) and the barline's id (level 4);
// the barline is found through the part.
class CBarlineOperation : public CScoreAtomOperation {
protected:
    CBarlineOperation() = default;
    explicit CBarlineOperation(CBarlineChunk* barline);
    // The barline, or null when the path or the barline cannot be found.
    CBarlineChunk* ResolveBarline();
    // After an ending changed: the part renumbers its bars.
    void RenumberPart();
};

// Barline parameter 0 to 3.
class COpBarlineParam : public CBarlineOperation {
public:
    COpBarlineParam(CBarlineChunk* barline, int index, std::int32_t value);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpBarlineParam() = default;
    std::int32_t oldValue_ = 0, newValue_ = 0, index_ = 0;
};

// The numbers of the alternative ending that starts at a barline.
class COpBarlineAltRepeatNum : public CBarlineOperation {
public:
    COpBarlineAltRepeatNum(CBarlineChunk* barline, std::uint32_t mask);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpBarlineAltRepeatNum() = default;
    std::uint32_t newValue_ = 0, oldValue_ = 0;
};

// Whether an alternative ending ends at a barline.
class COpBarlineAltRepeatEnd : public CBarlineOperation {
public:
    COpBarlineAltRepeatEnd(CBarlineChunk* barline, bool on);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpBarlineAltRepeatEnd() = default;
    bool newValue_ = false, oldValue_ = false;
};

// An operation on a jump mark: the barline's path with the jump's id at level 5.
class CJumpOperation : public CBarlineOperation {
protected:
    CJumpOperation() = default;
    explicit CJumpOperation(CJumpChunk* jump);
    // The jump, or null when the path, the barline or the jump cannot be found.
    CJumpChunk* ResolveJump();
};

// The placement and x offset of a jump mark; successive moves of one mark merge.
class COpJumpSymbolPos : public CJumpOperation {
public:
    static constexpr std::int32_t kMergeKey = 6;
    COpJumpSymbolPos(CJumpChunk* jump, std::int32_t placement, std::int32_t xOffset);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    bool CanMerge(const COperation& other) const override;
    bool Merge(std::unique_ptr<COperation> other) override;

private:
    COpJumpSymbolPos() = default;
    std::int32_t newPlacement_ = 0, newOffset_ = 0, oldPlacement_ = 0, oldOffset_ = 0;
};

// The display flag of a jump mark.
class COpHideJumpSymbol : public CJumpOperation {
public:
    COpHideJumpSymbol(CJumpChunk* jump, bool hidden);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpHideJumpSymbol() = default;
    bool oldHidden_ = false, newHidden_ = false;
};

// Creates a jump mark of a kind with the path's level-5 id on the barline, at a place of its
// list (beyond the list: at its end).
class COpJumpSymbolIns : public CJumpOperation {
public:
    COpJumpSymbolIns(CBarlineChunk* barline, std::uint32_t id, int kind);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpJumpSymbolDel;
    COpJumpSymbolIns() = default;
    std::int32_t kind_ = 0;
    std::int32_t index_ = -1;
};

// Takes a jump mark off its barline and destroys it; the inverse puts a new one of its kind and
// id back at its place in the barline's list.
class COpJumpSymbolDel : public CJumpOperation {
public:
    explicit COpJumpSymbolDel(CJumpChunk* jump);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpJumpSymbolIns;
    COpJumpSymbolDel() = default;
    std::int32_t kind_ = 0;
    std::int32_t index_ = -1;
};

// ---------------------------------------------------------------- parts

// Part parameter 0 to 3.
class COpPartParam : public CScoreAtomOperation {
public:
    COpPartParam(CPart* part, int index, std::int32_t value);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpPartParam() = default;
    std::int32_t newValue_ = 0, oldValue_ = 0, index_ = 0;
};

// The part's name.
class COpPartName : public CScoreAtomOperation {
public:
    COpPartName(CPart* part, std::string name);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpPartName() = default;
    std::string newName_, oldName_;
};

// A part taken out of its score by COpPartDel, shared with the COpPartIns that puts it back.
// Whoever frees the last of the two frees the part, so the undo history goes before the score.
struct KeptPart {
    KeptPart();
    ~KeptPart();
    std::unique_ptr<CPart> part;
    bool current = false;  // it was the score's current part
};

// Adds a part at an index of the score: the part its deletion kept, else a new one with the given
// ids (CScore::CreatePart). Refused at an index beyond the part count or when a part has the id.
class COpPartIns : public CScoreAtomOperation {
public:
    // IDS: the part, its first staff, bar, measure, start barline and end barline.
    COpPartIns(int index, const std::uint32_t (&ids)[6]);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpPartDel;
    COpPartIns() = default;
    std::int32_t index_ = 0;
    std::uint32_t ids_[6] = {};
    std::shared_ptr<KeptPart> kept_;
};

// Takes a part out of the score and keeps it whole, as it is, for the inverse to put back. Refused
// unless the part at the recorded index is the recorded part.
class COpPartDel : public CScoreAtomOperation {
public:
    explicit COpPartDel(CPart* part);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpPartIns;
    COpPartDel() = default;
    std::int32_t index_ = 0;
    std::uint32_t ids_[6] = {};
    std::shared_ptr<KeptPart> kept_;
};

// The part's page layout and templates.
class COpPartPageTemplates : public CScoreAtomOperation {
public:
    COpPartPageTemplates(CPart* part, const PageTemplateList& templates);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpPartPageTemplates() = default;
    PageTemplateList newValue_, oldValue_;
};
