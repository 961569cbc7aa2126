// New View on a format-1 song of two parts: the list each kind offers, the karaoke view's greyed
// list, what OK gives back, and the commands of the score document that run the chooser.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/event_list.h"
#include "midi/views/karaoke_view.h"
#include "midi/views/midi_new_view_dialog.h"
#include "midi/views/midi_overview.h"
#include "midi/views/piano_roll.h"
#include "operations/edit_transaction.h"
#include "platform/controls.h"
#include "platform/messages.h"
#include "shell/drum_dialogs.h"
#include "tests/shell/score_app.h"
#include "tests/views/views_fixture.h"

namespace new_view_dialog_test {

using Dialog = CMidiNewView;

std::vector<std::string> Items(HWND dialog) {
    std::vector<std::string> items;
    const HWND list = ::GetDlgItem(dialog, Dialog::kTrackList);
    const auto count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[128] = {};
        ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

int Selected(HWND dialog) {
    return static_cast<int>(::SendDlgItemMessage(dialog, Dialog::kTrackList, LB_GETCURSEL, 0, 0));
}

bool ListEnabled(HWND dialog) { return ::IsWindowEnabled(::GetDlgItem(dialog, Dialog::kTrackList)) != FALSE; }

struct NewView : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CMidi* midi = nullptr;
    CMidiPart* first = nullptr;
    CMidiPart* second = nullptr;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        InstallMidiDocumentDialogs();
        doc = OpenMidiBytes(viewstest::Song({{{0, 480, 60}}, {{0, 480, 48}}}, 2));
        ASSERT_NE(doc, nullptr);
        midi = doc->GetMidi();
        first = midi->GetPart(0);
    }
    // A second part with one track of its own besides its meta track.
    void AddSecondPart() {
        second = midi->CreatePart(1);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(AddMidiTrack(*midi->GetTransaction(), second, 1, "Horn"), nullptr);
        ASSERT_EQ(second->GetTrackCount(), 2);
    }
    std::string Name(CMidiPart* part, int track) const {
        return part->GetTrack(track)->GetDisplayName(false);
    }
    std::vector<CView*> Views() const {
        std::vector<CView*> views;
        for (POSITION pos = doc->GetFirstViewPosition(); pos;) views.push_back(doc->GetNextView(pos));
        return views;
    }
    // The views of RUNTIMECLASS the command added.
    CView* Added(const std::vector<CView*>& before, const CRuntimeClass* viewClass) const {
        for (CView* view : Views())
            if (std::find(before.begin(), before.end(), view) == before.end() && view->IsKindOf(viewClass))
                return view;
        return nullptr;
    }
};

// Each kind's list: the piano roll leaves out every meta track of a format-1 file, the event list
// only those of later parts, the overview lists the parts; the karaoke view greys the list out,
// and going back to the overview lists the parts again.
TEST_F(NewView, EachKindListsItsTracksOrParts) {
    AddSecondPart();
    struct Seen {
        std::vector<std::string> items;
        int selected;
        bool enabled;
    };
    std::vector<Seen> seen;
    const auto look = [&](HWND h) { seen.push_back({Items(h), Selected(h), ListEnabled(h)}); };
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                           .Run(look)
                           .Select(Dialog::kKindChooser, 0)
                           .Run(look)
                           .Select(Dialog::kKindChooser, 1)
                           .Run(look)
                           .Select(Dialog::kKindChooser, 3)
                           .Run(look)
                           .Select(Dialog::kKindChooser, 2)
                           .Run(look)
                           .Press(IDCANCEL));
    Dialog dialog(midi, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const std::vector<std::string> parts{"Score Part  1", "Score Part  2"};
    const std::vector<std::string> everyTrack{Name(first, 0), Name(first, 1), Name(first, 2),
                                              Name(second, 1)};
    const std::vector<Seen> expected{
        {parts, 0, true},      {{Name(first, 1), Name(first, 2), Name(second, 1)}, 0, true},
        {everyTrack, 0, true}, {everyTrack, 0, false},
        {parts, 0, true},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].items, expected[i].items);
        EXPECT_EQ(seen[i].selected, expected[i].selected);
        EXPECT_EQ(seen[i].enabled, expected[i].enabled);
    }
    EXPECT_EQ(Name(first, 1), "Part  1, Track  1");
}

// OK gives back the kind and the chosen entry's track; an overview entry stands for its part's
// first track.
TEST_F(NewView, OkGivesTheKindAndTheTrack) {
    AddSecondPart();
    const struct {
        int kind;
        int entry;
        CMidiTrack* track;
    } rows[] = {
        {0, 2, second->GetTrack(1)},
        {1, 0, first->GetTrack(0)},
        {2, 1, second->GetTrack(0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                               .Select(Dialog::kKindChooser, row.kind)
                               .Select(Dialog::kTrackList, row.entry)
                               .Press(IDOK));
        Dialog dialog(midi, nullptr);
        dialog.m_nKind = 3;
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_nKind, row.kind);
        EXPECT_EQ(dialog.m_pTrack, row.track);
    }
}

// The commands run the chooser on their kind: OK opens the chosen view at the chosen track,
// Cancel opens nothing; Overview of a one-part document opens at once, without the chooser.
TEST_F(NewView, CommandsRunTheChooser) {
    std::vector<CView*> before = Views();
    doc->OnCmdMsg(CLyrano4Doc::kOverview, CN_COMMAND, nullptr, nullptr);
    auto* overview = dynamic_cast<CMidiOverView*>(Added(before, RUNTIME_CLASS(CMidiOverView)));
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->GetPart(), first);

    const struct {
        UINT command;
        int preset;
        int entry;
        UINT answer;
        const CRuntimeClass* view;
        CMidiTrack* track;
    } rows[] = {
        {CLyrano4Doc::kPianoRoll, 0, 1, IDOK, RUNTIME_CLASS(CMidiPianoRoll), first->GetTrack(2)},
        {CLyrano4Doc::kEventList, 1, 0, IDOK, RUNTIME_CLASS(CMidiEventList), first->GetTrack(0)},
        {CLyrano4Doc::kNewMidiView, 2, 0, IDCANCEL, nullptr, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        int preset = -1;
        script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                               .Run([&](HWND h) {
                                   preset = static_cast<int>(
                                       ::SendDlgItemMessage(h, Dialog::kKindChooser, CB_GETCURSEL, 0, 0));
                               })
                               .Select(Dialog::kTrackList, row.entry)
                               .Press(static_cast<int>(row.answer)));
        before = Views();
        doc->OnCmdMsg(row.command, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(preset, row.preset);
        if (!row.view) {
            EXPECT_EQ(Views().size(), before.size());
            continue;
        }
        auto* view = dynamic_cast<CMidiView*>(Added(before, row.view));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetViewTrack(), row.track);
    }
}

}  // namespace new_view_dialog_test
