#pragma once
// A score of one staff over three bars with the placed marks registered, an undo history, the
// program settings the marks read, and helpers for records.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "operations/undo_list.h"
#include "records/recordstream.h"
#include "score/objectfactory.h"
#include "symbols/register.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/undo_bytes.h"

namespace markstest {

using Bytes = std::vector<std::uint8_t>;
using gridtest::Out;

// Program settings with the dynamics volumes and tempo words at their factory values.
struct ProgramSettings {
    IPropertiesOwner owner;
    ly::ScopedService<ly::ProgramSettingsService> scope{&owner};
    ProgramSettings() {
        owner.NewPreferenceSet();
        owner.NewSettingSet();
        const std::int32_t volumes[16] = {0, 0, 0, 45, 55, 65, 75, 85, 95, 105, 115, 110, 110, 35, 125, 80};
        for (int k = 0; k < 16; ++k) owner.AddIntItem(1031 + k, false, volumes[k]);
        for (int k = 1; k <= 8; ++k) owner.AddIntItem(1052 + k, false, 30 * k);
        owner.AddIntItem(1067, false, 0);
    }
};

// Bars of width 20000 with insets 1000 and 1000: content from 1000, 18000 wide.
struct Fixture {
    static constexpr std::int32_t kContentLeft = 1000;
    static constexpr std::int32_t kContentWidth = 18000;

    explicit Fixture(int bars = 3) : g(1, bars) {
        for (int b = 0; b < bars; ++b) {
            g.Bar(b)->SetActualWidth(20000);
            g.Bar(b)->SetInsets(1000, 1000);
        }
        // Chord preferences join the document's preference set.
        g.doc.settings.GetBuilder().PointAt(g.doc.settings.GetPreferenceSet());
        LOGFONT font{};
        font.lfHeight = -13;
        font.lfWeight = 700;
        std::strcpy(font.lfFaceName, "Arial");
        g.doc.settings.AddFontItem(8192, false, font);
        g.doc.settings.AddDwordItem(8193, false, 0x00123456);
        g.doc.settings.AddIntItem(8194, false, 0);
        g.doc.settings.AddIntItem(8195, false, 2);
        g.doc.settings.AddBoolItem(8196, false, false);
    }

    CMeasure* M(int bar) const { return g.Bar(bar)->GetMeasure(0); }
    // CHUNK attached at POSITION of bar BAR's measure.
    template <class T>
    T* Add(T* chunk, int bar, std::int32_t position) {
        chunk->SetPosition(position);
        chunk->AttachToMeasure(M(bar));
        return chunk;
    }
    std::uint32_t NextId() { return ++g.doc.counter; }

    // One undo step around F.
    template <class F>
    void Step(F f) {
        txn.Begin(0);
        f(txn);
        txn.End();
    }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    ProgramSettings program;
    // Before the score: the chunks give their rectangles back when they go.
    HitRectPool pool;
    gridtest::Grid g;
    CUndoList undo;
    CEditTransaction txn{&g.doc, &undo, &g.doc.counter};
};

// The body of the chunk's record.
inline Bytes BodyOf(CChunk& chunk) {
    RecordWriter w;
    chunk.SaveRecord(w, false);
    return gridtest::Body(w);
}

// A chunk of TAG loaded from BODY as a file of VERSION would give it.
template <class T>
std::unique_ptr<T> Load(TypeTag tag, const Bytes& body, std::uint16_t version = kFileVersion) {
    ly::ScopedService<ly::ScoreObjectCreatorService> creator(&ly::CreateSymbolObject);
    std::unique_ptr<CScoreObject> object(CreateScoreObjectByTag(tag, 77));
    gridtest::BodyReader reader(body, version);
    if (object) object->LoadBody(*reader);
    EXPECT_FALSE((*reader).HasError());
    EXPECT_EQ((*reader).Remaining(), 0);
    if (object) object->AfterLoad();
    auto* typed = dynamic_cast<T*>(object.get());
    if (typed) object.release();
    return std::unique_ptr<T>(typed);
}

// The measure-chunk part of a body: measure id and position.
inline Out Head(std::uint32_t measure, std::int32_t position) {
    Out o;
    o.u32(measure).u32(std::uint32_t(position));
    return o;
}

}  // namespace markstest
