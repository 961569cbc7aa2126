#pragma once
// Operations on the score's own data: its text-style table, voice table, flag, default tempo,
// drum set, title and composer, and automatic drum track.
#include <cstdint>
#include <memory>
#include <string>

#include "operations/operation.h"
#include "score/drum_set.h"
#include "score/drum_track_list.h"
#include "score/textstyle.h"
#include "score/voicetable.h"

class CPart;

namespace ly {

// What these operations need of the score: its two tables. The score implements it beside
// IPathObject.
class IScoreTables {
public:
    virtual ~IScoreTables() = default;
    virtual const CETextStyleMgr& GetTextStyles() const = 0;
    virtual void SetTextStyles(const CETextStyleMgr& table) = 0;
    virtual const VoiceTable& GetVoiceTable() const = 0;
    // Copies the whole table into the score; its parts, staves and voices follow it.
    virtual void SetVoiceTable(const VoiceTable& table) = 0;
};

}  // namespace ly

// An operation on the score's own data. It acts on the score it was built on, whatever score a
// transaction binds it to.
class CScoreWideOperation : public CScoreAtomOperation {
public:
    void SetContext(ly::IEditDocument* document) override {}

protected:
    CScoreWideOperation() = default;
    explicit CScoreWideOperation(ly::IPathObject* score) : target_(score) { m_score = score; }
    void SetTarget(ly::IPathObject* score) {
        target_ = score;
        m_score = score;
    }

    ly::IPathObject* target_ = nullptr;
};

// Gives the score a new text-style table; the inverse gives back the table it had when the
// operation was built.
class COpScoreTextStylesChange : public CScoreWideOperation {
public:
    // SCORE is the score's path root; it must also be a ly::IScoreTables.
    COpScoreTextStylesChange(ly::IPathObject* score, const CETextStyleMgr& newTable);

    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

    const CETextStyleMgr& GetOldTable() const { return m_old; }
    const CETextStyleMgr& GetNewTable() const { return m_new; }

private:
    COpScoreTextStylesChange(ly::IPathObject* score, const CETextStyleMgr& oldTable,
                             const CETextStyleMgr& newTable);

    CETextStyleMgr m_old;
    CETextStyleMgr m_new;
};

// Gives the score a new voice table; the inverse gives back the old one.
class COpScoreVoicesChange : public CScoreWideOperation {
public:
    COpScoreVoicesChange(ly::IPathObject* score, const VoiceTable& newTable);

    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

    const VoiceTable& GetOldTable() const { return *m_old; }
    const VoiceTable& GetNewTable() const { return *m_new; }

private:
    COpScoreVoicesChange(ly::IPathObject* score, const VoiceTable& oldTable, const VoiceTable& newTable);

    // Held on the heap: a table is a fixed block of 256 templates.
    std::unique_ptr<VoiceTable> m_old;
    std::unique_ptr<VoiceTable> m_new;
};

// The score's flag parameter (index 0).
class COpScoreParam : public CScoreWideOperation {
public:
    // SCORE is the score's path root (a CScore).
    COpScoreParam(ly::IPathObject* score, int index, bool value);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpScoreParam() = default;
    int index_ = 0;
    bool old_ = false;
    bool new_ = false;
};

// The score's default tempo (beat unit, dots, beats per minute).
class COpScoreDefaultTempo : public CScoreWideOperation {
public:
    static constexpr std::int32_t kName = 44098;  // "Set default tempo"
    // SCORE is the score's path root (a CScore).
    COpScoreDefaultTempo(ly::IPathObject* score, std::int32_t beatUnit, std::int32_t dots, std::int32_t bpm);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpScoreDefaultTempo() = default;
    std::int32_t new_[3] = {4, 0, 120};
    std::int32_t old_[3] = {4, 0, 120};
};

// The score's automatic drum track and the part it plays in (the current part).
class COpScoreDrumTrack : public CScoreWideOperation {
public:
    static constexpr std::uint32_t kNoPart = 0xFFFFFFFF;
    // SCORE is the score's path root (a CScore); PART may be null.
    COpScoreDrumTrack(ly::IPathObject* score, const CDrumTrackList& drums, const CPart* part);
    std::unique_ptr<COperation> CreateInverse() override;
    // The part of the new id (none when it is gone) becomes current with the new drum track.
    bool Execute() override;

private:
    COpScoreDrumTrack() = default;
    CDrumTrackList old_, new_;
    std::uint32_t oldPartId_ = kNoPart;
    std::uint32_t newPartId_ = kNoPart;
};

// The score's drum set (the percussion key of each staff step).
class COpScoreDrumSet : public CScoreWideOperation {
public:
    // SCORE is the score's path root (a CScore).
    COpScoreDrumSet(ly::IPathObject* score, const ScoreDrumSet& drums);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpScoreDrumSet() = default;
    ScoreDrumSet old_, new_;
};

// The score's title and composer texts.
class COpScoreTitleComposer : public CScoreWideOperation {
public:
    static constexpr std::int32_t kName = 44103;  // "Change header"
    // SCORE is the score's path root (a CScore).
    COpScoreTitleComposer(ly::IPathObject* score, std::string title, std::string composer);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpScoreTitleComposer() = default;
    std::string newTitle_, oldTitle_, newComposer_, oldComposer_;
};
