#pragma once
// A score document with its instrument list and settings, and a score whose part holds a grid of
// staves and bars built in memory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "records/recordstream.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/midi_instrument.h"
#include "score/midi_seams.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "tests/support/record_bytes.h"
#include "tests/support/score_document.h"
#include "tests/support/score_grid.h"

namespace gridtest {

using Bytes = std::vector<std::uint8_t>;

using lytest::Out;

// The body of the first record of a writer's buffer.
inline Bytes Body(const RecordWriter& w) {
    const std::uint8_t* b = w.GetBuffer();
    const int length = (b[4] << 8) | b[5];
    return Bytes(b + kRecordHeaderSize, b + length);
}

// A reader over BODY as a record body of a file of VERSION.
struct BodyReader {
    explicit BodyReader(const Bytes& body, std::uint16_t version = kFileVersion,
                        ly::IScoreDocument* doc = nullptr)
        : writer() {
        for (auto byte : body) writer.WriteBE(byte, 1);
        reader = std::make_unique<RecordReader>(writer, doc);
        reader->SetHeader(kFileMagic, version);
    }
    RecordReader& operator*() { return *reader; }
    RecordWriter writer;
    std::unique_ptr<RecordReader> reader;
};

struct Document : lytest::ScoreDocument {
    Document() {
        settings.NewPreferenceSet();
        settings.AddIntItem(8242, false, 1);
        settings.AddIntItem(8320, false, 1);
        settings.AddIntItem(8321, false, 0);
        settings.NewSettingSet();
    }
    // Sets a registered preference without touching the profile.
    void SetPreference(std::int32_t id, std::int32_t value) {
        static_cast<CPropertyItem_int*>(settings.GetPreferenceSet()->Find(id))->SetValue(value);
    }
    ly::IPathObject* GetEditScore() override { return score; }
    ly::IPathObject* GetEditMidi() override { return midi; }
    CMidiInstrumentList* GetInstrumentList() override { return &instruments; }
    IPropertiesOwner* GetSettingsOwner() override { return &settings; }

    IPropertiesOwner settings;
    CMidiInstrumentList instruments{this};
    ly::IPathObject* score = nullptr;
    ly::IPathObject* midi = nullptr;  // the score's MIDI side, when a test links one
};

// A score of one part with a grid of STAVES x BARS (ids from the document's counter).
using Grid = lytest::ScoreGrid<Document>;

// The MIDI side as the renderer installs it: records what the bars tell their columns.
struct ColumnBuilder : ly::IScoreMidiBuilder {
    bool IsTrackEvent(CMidiSyncObject*) const override { return false; }
    void MoveEventToMeasure(CMidiSyncObject*, CMidiSyncObject*) override {}
    void TakeEventOut(CMidiSyncObject*, CMidiSyncObject*, bool) override {}
    void BuildMidiFromChunk(CMeasureChunk*, CMidiSyncObject*) override {}
    void RemoveChunkControlEvents(CMeasureChunk*, bool) override {}
    void CreateMidiMeasureForScoreMeasure(CMeasure*, CMidiSyncObject*) override {}
    void RemoveMidiMeasure(CMeasure*) override {}
    void SetBarCount(CMidiSyncObject* column, std::int32_t count) override {
        counts.emplace_back(column, count);
    }
    void SetOwnTimeSignature(CMidiSyncObject* column, bool on) override { flags.emplace_back(column, on); }
    std::vector<std::pair<CMidiSyncObject*, std::int32_t>> counts;
    std::vector<std::pair<CMidiSyncObject*, bool>> flags;
};

}  // namespace gridtest
