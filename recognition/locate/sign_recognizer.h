#pragma once
// The sign recogniser: finds the ink the earlier stages left in horizontal bands of the page (the
// gaps between the staves and, when asked, the staves themselves), cuts it into candidate boxes
// and offers each box to the sub-recognisers its flags choose: rests, whole notes, arpeggio lines,
// dynamics and pedal marks. What they recognise ends as items of the container's managers. Built,
// run once and destroyed within one call.
#include <cstdint>
#include <memory>
#include <vector>

#include "recognition/driver/rect16.h"

class CLocContainer;
class CPageRecognizer;
class CRestRecognizer;
class CRleImage;
class CStemlessNoteList;
class CSymbolMatcher;
class CWholeNoteRecognizer;
struct StaveList;

class CSignRecognizer {
public:
    // Flag bits.
    static constexpr std::uint32_t kStaveBands = 0x1;
    static constexpr std::uint32_t kGapBands = 0x2;
    static constexpr std::uint32_t kRests = 0x4;
    static constexpr std::uint32_t kWholeNotes = 0x8;
    static constexpr std::uint32_t kArpeggios = 0x10;
    static constexpr std::uint32_t kSymbols = 0x40;
    static constexpr std::uint32_t kPairs = 0x4000;
    // The list's first capacity and its growth.
    static constexpr int kFirstCapacity = 1000;
    static constexpr int kGrowth = 200;

    // A candidate box; used once it was recognised or joined.
    struct Box {
        Rect16 rect;
        bool used = false;
    };

    // STEMLESS receives the whole-note heads (none: they are recognised but not kept).
    CSignRecognizer(const CRleImage& rle, CPageRecognizer& page, const StaveList* staves,
                    CLocContainer& container, CStemlessNoteList* stemless = nullptr);
    ~CSignRecognizer();
    CSignRecognizer(const CSignRecognizer&) = delete;
    CSignRecognizer& operator=(const CSignRecognizer&) = delete;

    void SetFlags(std::uint32_t flags) { flags_ = flags; }
    // The list that receives the whole-note heads (none: they are recognised and dropped).
    void SetStemlessNotes(CStemlessNoteList* list) { stemless_ = list; }
    std::uint32_t Flags() const { return flags_; }

    // Band scan, then recognition; 0.
    int Run();
    // The bands of the page cut into candidate boxes.
    void ScanBands();
    // Every open box offered, then the pairs.
    void RecognizeAll();
    // True when BOX (in/out: the rectangle the taker fitted) was taken by a sub-recogniser. SELF
    // is BOX's place in the list, -1 for a box that is not in it.
    bool RecognizeCandidate(Rect16* box, int self = -1);

    // The band [LEFT, RIGHT) x [TOP, BOTTOM) cut into candidates with the limit H / 2.
    void SegmentBand(int left, int top, int right, int bottom, int h);
    // Adds BOX to the list, joined with every box it overlaps.
    void AddCandidate(Rect16 box);
    // The stave nearest to BOX's centre.
    int NearestStave(const Rect16& box) const;

    const std::vector<Box>& Candidates() const { return boxes_; }
    int Capacity() const { return capacity_; }
    CSymbolMatcher* Matcher() const { return matcher_.get(); }

private:
    // Whether a corner of either box lies inside the other, edges included.
    static bool Overlaps(const Rect16& a, const Rect16& b);
    void CutRows(const Rect16& span, int level);
    void CutColumns(const Rect16& box);
    // Runs of PROFILE (COUNT entries) above THRESHOLD: [start, end) pairs.
    static std::vector<std::pair<int, int>> Runs(const std::int16_t* profile, int count, int threshold);
    // The profile buffers grown to COUNT entries.
    std::int16_t* Segmentation(int which, int count);
    bool TryRest(Rect16* box, int stave, int self);
    void PairPass();

    const CRleImage& rle_;
    CPageRecognizer& page_;
    std::vector<std::int16_t> bandProfile_;
    // The rest recogniser's and the wavy-line test's buffer, as long as the page's longer side.
    std::vector<std::int16_t> profile_;
    std::vector<std::int16_t> wholeProfile_;
    std::vector<std::int16_t> segmentation_[3];
    std::uint32_t flags_ = 0xFFFFFFFF;
    std::vector<Box> boxes_;
    int capacity_ = kFirstCapacity;
    const StaveList* staves_;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<CRestRecognizer> rests_;
    std::unique_ptr<CWholeNoteRecognizer> wholeNotes_;
    std::unique_ptr<CSymbolMatcher> matcher_;
    CLocContainer& container_;
    CStemlessNoteList* stemless_ = nullptr;
    double meanSpacing_ = 0;
};
