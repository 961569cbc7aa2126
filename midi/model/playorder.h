#pragma once
// The order in which a part's bars are played: each bar once per time it is played, through
// repeat barlines, alternative endings and jump marks (Da Capo, Dal Segno, Fine, Coda).
#include <cstdint>
#include <vector>

class CMidiSystem;
class CPart;
class CScoreObject;

// What the builder reads of one barline.
struct PlayOrderBarline {
    int kind = 1;                  // 1 single ... 4 start repeat, 5 end repeat, 6 both, 7/8 start
    std::uint32_t endingMask = 0;  // bit k: the ending that begins here is played on pass k + 1
    int repeatCount = 2;           // passes of the section that starts here
    bool endOfEnding = false;      // an alternative ending closes here
    std::uint32_t jumps = 0;       // bit k: a jump mark of kind k is attached
};

// Jump-mark kinds.
enum PlayOrderJump : int {
    kJumpDaCapoAlCoda = 1,
    kJumpDalSegnoAlCoda = 2,
    kJumpDaCapoAlFine = 3,
    kJumpDaCapoAlSegno = 4,
    kJumpFine = 5,
    kJumpSegno = 6,
    kJumpDalSegnoAlFine = 7,
    kJumpCoda = 8,
    kJumpToCoda = 9,
    kJumpRepeatLast = 10,
    kJumpDaCapo = 11,
    kJumpDalSegno = 12,
};

// The bars of a part as the builder sees them: bar i ends where bar i + 1 starts.
class IPlayOrderBars {
public:
    virtual ~IPlayOrderBars() = default;
    virtual int GetBarCount() const = 0;
    virtual PlayOrderBarline GetBarline(int bar, bool start) const = 0;
    // The bar object (its MIDI peer is the bar's column), or null.
    virtual CScoreObject* GetBar(int bar) const = 0;
};

struct PlayOrderEntry {
    std::int32_t barIndex = 0;
    CScoreObject* bar = nullptr;
    std::int32_t pass = 0;  // how often the bar was entered before this entry
};

class PlayOrder {
public:
    // Builds the order of BARS into this (replacing what it held).
    void Build(const IPlayOrderBars& bars);

    bool IsEmpty() const { return entries_.empty(); }
    int GetCount() const { return static_cast<int>(entries_.size()); }
    const PlayOrderEntry& GetEntry(int index) const { return entries_[static_cast<std::size_t>(index)]; }
    const std::vector<PlayOrderEntry>& GetEntries() const { return entries_; }
    // The first entry of a bar, -1 when it is not played.
    int IndexOfBar(std::int32_t barIndex) const;
    // The first entry of the bar, or of the nearest played bar, forward first; -1 when none.
    int FindEntryNear(std::int32_t barIndex, bool forward, bool backward) const;
    // Sum of the lengths of entries 0 to N - 1 (N clamped to the entry count).
    std::int32_t GetStartTime(int n) const;
    int FindEntryAtTime(std::int32_t t) const;
    std::int32_t GetTotalLength() const;
    CMidiSystem* GetMidiSystem(int index) const;

    // For tests and the builder.
    void Append(const PlayOrderEntry& entry) { entries_.push_back(entry); }

private:
    std::int32_t EntryLength(int index) const;

    std::vector<PlayOrderEntry> entries_;
    int barCount_ = 0;
};

// Builds the play order of a score part's bars (its grid and barlines) into ORDER.
void BuildPartPlayOrder(const CPart& part, PlayOrder& order);
