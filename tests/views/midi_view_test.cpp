// What every MIDI view shares: the snap grid and its rounding, the Snap to commands and their
// radio mark, Show Actual Playback, and the zoom mode that the graphical views toggle.
#include <gtest/gtest.h>

#include <cstdint>

#include "editing/palette_set.h"
#include "midi/model/midi.h"
#include "midi/views/midi_view.h"
#include "midi/views/midi_view_base.h"
#include "platform/cmdtarget.h"

namespace midi_view_test {

// A MIDI view of a stand-alone MIDI document (or of none).
struct View : CMidiView {
    CMidi* midi = nullptr;
    int updates = 0;
    CMidi* GetMidi() const override { return midi; }
    void Update(CView*, int code, CHint*) override {
        if (code == 0) ++updates;
    }
};

// The radio mark the update handler gives a Snap to item.
struct RadioUI : CCmdUI {
    BOOL radio = FALSE;
    void SetRadio(BOOL on) override { radio = on; }
};

bool Radio(View& view, UINT id) {
    RadioUI ui;
    ui.m_nID = id;
    view.OnUpdateSnapTo(&ui);
    return ui.radio != FALSE;
}

TEST(MidiView, SnapTickRoundsToTheEighthGridAndPrefersANearerCandidate) {
    CMidi midi;
    View view;
    view.midi = &midi;
    view.OnSnapTo(22404);
    ASSERT_EQ(view.GetSnapTicks(), 60);
    const struct {
        std::int32_t tick, candidate, expected;
    } rows[] = {{59, 0, 60}, {30, 0, 0}, {89, 0, 60}, {91, 0, 120}, {65, 64, 64}, {0, 0, 0}, {120, 0, 120}};
    for (const auto& row : rows) EXPECT_EQ(view.SnapTick(row.tick, row.candidate), row.expected) << row.tick;
}

// The Snap to commands at 120 ticks per quarter, with the radio mark on the chosen one.
TEST(MidiView, SnapCommandsSetTheGridsOfTheirValues) {
    CMidi midi;
    ASSERT_EQ(midi.GetTicksPerQuarter(), 120);
    View view;
    view.midi = &midi;
    const std::int32_t grids[] = {1, 480, 240, 60, 40, 120, 30, 20, 15, 10};
    for (UINT id = 22401; id <= 22410; ++id) {
        view.OnSnapTo(id);
        EXPECT_EQ(view.GetSnapTicks(), grids[id - 22401]) << id;
        EXPECT_TRUE(Radio(view, id));
        EXPECT_FALSE(Radio(view, id == 22401 ? 22402 : 22401));
    }
    // "Nothing" leaves every tick where it is.
    view.OnSnapTo(22401);
    EXPECT_EQ(view.SnapTick(59, 0), 59);
    EXPECT_EQ(view.SnapTick(65, 64), 65);
}

// With fewer than 8 ticks per quarter the 32nd grids come out as 0: no snap, no division by 0.
TEST(MidiView, AGridOfZeroTicksSnapsNothing) {
    CMidi midi;
    midi.SetTicksPerQuarter(4);
    View view;
    view.midi = &midi;
    view.OnSnapTo(22410);
    EXPECT_EQ(view.GetSnapTicks(), 1);
    EXPECT_EQ(view.SnapTick(7, 0), 7);
}

TEST(MidiView, WithoutADocumentSnapMarksEighthAndDoesNothing) {
    View view;
    EXPECT_TRUE(Radio(view, 22404));
    EXPECT_FALSE(Radio(view, 22406));
    view.OnSnapTo(22406);
    EXPECT_EQ(view.GetSnapTicks(), 1);
    EXPECT_EQ(view.SnapTick(59, 0), 59);
}

TEST(MidiView, ShowActualPlaybackTwiceRestoresWrittenTimes) {
    View view;
    ASSERT_TRUE(view.ShowsWrittenTimes());
    view.OnShowActualPlayback();
    EXPECT_EQ(view.GetTimeMode(), 0);
    view.OnShowActualPlayback();
    EXPECT_EQ(view.GetTimeMode(), 1);
    EXPECT_EQ(view.updates, 2);
}

// Zoom twice gives back the tool that was active; a restore that leaves no tool (nothing was
// kept) gives the Properties tool.
TEST(MidiView, ZoomTwiceReturnsToTheToolBefore) {
    const std::uint32_t before = g_paletteSet.GetModeFlags();
    g_paletteSet.SetModeFlags(MODE_EXCLUSIVE, MODE_SELECT);
    ToggleMidiZoomMode();
    EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE, std::uint32_t(MODE_ZOOM));
    ToggleMidiZoomMode();
    EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE, std::uint32_t(MODE_SELECT));

    g_paletteSet.SetModeFlags(MODE_EXCLUSIVE, 0);
    ToggleMidiZoomMode();
    ToggleMidiZoomMode();
    EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE, std::uint32_t(MODE_PROPERTIES));
    g_paletteSet.SetModeFlags(0xFFFFFFFF, before);
}

// Rows without height (the base's) give no row scale: the scale stays where it was.
TEST(MidiView, ResizingARowWithoutHeightChangesNothing) {
    CMidiViewBase base;
    ASSERT_EQ(base.GetRowHeight(0), 0);
    base.ResizeRow(0, 100);
    base.ResizeRow(-1, 100);
    EXPECT_DOUBLE_EQ(base.GetScaleY(), 0.25);
}

}  // namespace midi_view_test
