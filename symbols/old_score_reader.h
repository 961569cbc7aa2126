#pragma once
// Reader of score files of versions 264 to 511. Those files hold a score as the pages it was
// recognised from: per part its pages, per page its lines, per line its staff rows, per row a
// list of old symbol records in page-image pixels. The reader rebuilds parts, staves, bars,
// barlines, the measure grid and every chunk, joined by reference rows that the loader links.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "score/score.h"
#include "symbols/old_record.h"

class CArpeggioChunk;
class CBarlineChunk;
class CBeamChunkData;
class CLongChunkEnd;
class CLongPedalChunkData;
class CMeasure;
class CMeasureChunk;
class CNoteChunk;
class CPart;
class CStaff;
class CStemChunk;
class CSystem;
class CTieChunkData;
class CVerticalEventChunk;

namespace ly {

class OldScoreReader : public IOldScoreReader {
public:
    // The most measures one line of a part may make (staves times bars); a file asking for more
    // is damaged.
    static constexpr std::size_t kMaxLineMeasures = std::size_t(1) << 18;
    // The most measures a whole file may make; a file asking for more is damaged.
    static constexpr std::size_t kMaxFileMeasures = std::size_t(1) << 20;

    bool Read(RecordReader& reader, CScore& score, ObjectList& list,
              std::vector<std::uint32_t>& partIds) override;
    // Work that needs linked objects (note order of the chords, grace chords' stems and heads).
    void FixUp(ObjectList& list) override;

    // ---------------------------------------------------------------- state of one load
    // The line being read.
    struct Line {
        std::vector<CSystem*> bars;
        std::vector<std::int32_t> widths;                     // width of each bar (barline to barline)
        std::vector<CBarlineChunk*> startBarlines;            // per bar, null when none
        std::vector<CBarlineChunk*> endBarlines;              // per bar, null when none
        std::vector<std::vector<CMeasure*>> grid;             // [staff index][bar]
        std::vector<std::vector<std::int32_t>> headerWidths;  // same shape, 0 at creation
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        std::int32_t runningX = 0;
    };
    // The staff row whose records are being mapped.
    struct Row {
        int staffIndex = 0;
        CStaff* staff = nullptr;
        std::int32_t space = 0;  // the staff space s, 1/9144 inch
        std::int32_t resolution = 300;
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        std::vector<std::uint8_t> textBlock;
    };
    struct LongPedal {
        CLongPedalChunkData* data = nullptr;
        std::int32_t steps = 0;
        std::int32_t x0 = 0;
    };
    struct Located {
        CMeasure* measure = nullptr;
        int bar = 0;
        std::int64_t left = 0;  // the bar's left edge in the line
        std::int32_t position = 0;
    };

    RecordReader* reader = nullptr;
    CScore* score = nullptr;
    ObjectList* list = nullptr;
    std::vector<std::uint32_t>* partIds = nullptr;
    std::uint32_t idCounter = 0;  // ids only join the load list; the loader gives fresh ones
    std::uint16_t version = 0;
    std::size_t measureCount = 0;  // measures made so far

    CPart* part = nullptr;
    std::vector<CStaff*> staves;  // of the current part, by staff index
    Line line;
    Row row;
    CBarlineChunk* sharedBarline = nullptr;  // left by the previous line of the part
    CVerticalEventChunk* slice = nullptr;
    // The measure and the bar the current slice was placed in (set with the slice).
    CMeasure* sliceMeasure = nullptr;
    CSystem* sliceBar = nullptr;
    bool graceSlice = false;
    CStemChunk* stem = nullptr;
    OldRecord stemRecord;
    bool hasStemRecord = false;
    CNoteChunk* note = nullptr;

    std::map<std::int32_t, CBeamChunkData*> beams;
    std::map<std::int32_t, CTieChunkData*> ties;
    std::map<std::int32_t, CLongChunkEnd*> tupletEnds;
    std::map<std::int32_t, CArpeggioChunk*> arpeggios;
    std::map<std::int32_t, LongPedal> pedals;
    // The measure whose chunk ids hold each tuplet end of the map.
    std::map<std::int32_t, CMeasure*> tupletEndMeasures;
    // Run by FixUp, once the objects are linked.
    std::vector<std::function<void()>> afterLink;

    // The next id; OBJECT takes it and joins the load list.
    std::uint32_t NextId() { return ++idCounter; }
    template <class T, class... Args>
    T* Make(Args&&... args) {
        T* object = new T(std::forward<Args>(args)...);
        object->SetObjectId(NextId());
        list->push_back(object);
        return object;
    }

    // ---------------------------------------------------------------- record mapping
    // The placement word of an offset Y below the row's top line.
    std::int32_t Placement(std::int32_t y) const;
    // The bar, measure of the row's staff and position of X (null measure when there is none).
    Located Locate(std::int32_t x) const;
    // Places CHUNK in the measure at X of the row's staff; false when there is no measure.
    bool PlaceInMeasure(CMeasureChunk* chunk, std::int32_t x);
    // Turns one record of the row into objects.
    void MapRecord(const OldRecord& record);
    // The text and style of the text entry REF of the row's text block; false when it does not
    // fit the block.
    bool TextEntry(std::uint32_t ref, std::string& text, int& style) const;
    // The lyric syllables of entry REF into SLICE's verses.
    void LyricEntry(std::uint32_t ref, CVerticalEventChunk* slice);
};

// For every chord of LIST, its heads in note order.
void FixOldStems(ObjectList& list);

// Installs the old-file reader as the application's (RegisterSymbolClasses does).
void RegisterOldScoreReader();

}  // namespace ly
