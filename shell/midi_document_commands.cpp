// The score document's MIDI views, its playback console and the MIDI dialogs of its Edit menu:
// default tempo, instrument templates and the automatic drum track pattern.
#include <memory>

#include "dialogs/tempo_dialog.h"
#include "editing/child_frame.h"
#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/performance/midi_library.h"
#include "midi/views/midi_event_dialog.h"
#include "midi/views/midi_file_dialog.h"
#include "midi/views/midi_selection_dialog.h"
#include "midi/views/midi_system_dialog.h"
#include "midi/views/midi_view.h"
#include "midi/views/midi_view_base.h"
#include "midi/views/midi_view_hooks.h"
#include "operations/edit_transaction.h"
#include "score/midi_instrument.h"
#include "score/score.h"
#include "score/score_table_ops.h"
#include "score/voicetable.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/main_frame.h"
#include "shell/midi_document_dialogs.h"
#include "shell/startup_hooks.h"
#include "shell/task_dlg.h"
#include "shell/undo_redo_list.h"

namespace {

constexpr std::int32_t kChangeScoreVoices = 44091;

// Looks the dialogs up afresh at each call, so a menu item can turn from grey to enabled once the
// application installs its dialog. The result can be null and so can each function in it; callers
// test both. The shared pointer they hold keeps the set alive while a modal dialog runs.
std::shared_ptr<const MidiDocumentDialogs> Dialogs() {
    return ly::GetService<ly::MidiDocumentDialogsService>();
}

// Null without an application or for an unknown kind; OpenMidiView turns that null into no view at
// all.
CDocTemplate* MidiTemplate(int kind) {
    if (!g_pApp) return nullptr;
    switch (kind) {
        case CLyrano4Doc::kPianoRollKind:
            return g_pApp->m_pPianoRollTemplate;
        case CLyrano4Doc::kEventListKind:
            return g_pApp->m_pEventListTemplate;
        case CLyrano4Doc::kOverviewKind:
            return g_pApp->m_pOverviewTemplate;
        case CLyrano4Doc::kKaraokeKind:
            return g_pApp->m_pKaraokeTemplate;
        default:
            return nullptr;
    }
}

// The first part's music: in a format-1 file or a score its second track (the first keeps the
// tempo and the signatures), else its only one.
CMidiTrack* FirstMusicTrack(CMidi* midi) {
    // A null document or one without parts ends in a null track, so callers need not test first.
    CMidiPart* part = midi && midi->GetPartCount() > 0 ? midi->GetPart(0) : nullptr;
    if (!part || part->GetTrackCount() == 0) return nullptr;
    // A format-1 file with three tracks gives track 1. With a single track it falls back to track
    // 0, and a format-0 file without a score gives track 0 however many tracks it has.
    const bool conductorFirst = midi->GetScore() || midi->GetFileFormat() != 0;
    return conductorFirst && part->GetTrackCount() >= 2 ? part->GetTrack(1) : part->GetTrack(0);
}

// A MIDI view made while a MIDI file is opened for conversion starts the conversion.
void ConvertAfterOpen(CView* view) {
    if (!g_pApp || !(g_pApp->m_dwAppFlags & APPF_CONVERT_AFTER_OPEN)) return;
    // Cleared before the command is posted, so one opened file starts one conversion even if more
    // MIDI views are created afterwards.
    g_pApp->m_dwAppFlags &= ~APPF_CONVERT_AFTER_OPEN;
    // Posted rather than sent: the hook runs while the view is being created, and the conversion
    // opens a modal dialog, so it has to wait for the message loop.
    view->PostMessage(WM_COMMAND, CLyrano4Doc::kConvertMidiToEnf, 0);
}

}  // namespace

// Ties the command ids to this document's methods. The update handlers only grey the menu items;
// the methods test their own preconditions again, since a command can also arrive without its menu
// item.
void CLyrano4Doc::MapMidiDocumentCommands() {
    CMidiView::SetCreatedHook(&ConvertAfterOpen);
    // Tests m_pMidi at each update, not once at mapping time, so the items follow a document that
    // gains its MIDI later.
    const auto withMidi = [this](CCmdUI* ui) { ui->Enable(m_pMidi ? TRUE : FALSE); };
    const auto always = [](CCmdUI* ui) { ui->Enable(TRUE); };
    MapCommand(kPlaybackConsole, [this] { OnPlaybackConsole(); });
    MapUpdateUI(kPlaybackConsole, [this](CCmdUI* ui) {
        ui->Enable(m_pMidi ? TRUE : FALSE);
        // The check mark shows that a console is open, matching the command, which closes an open
        // console and otherwise opens one.
        ui->SetCheck(GetPlaybackConsoleOf(this) ? 1 : 0);
    });
    MapCommand(kPianoRoll, [this] { OpenChosenMidiView(kPianoRollKind); });
    MapCommand(kEventList, [this] { OpenChosenMidiView(kEventListKind); });
    MapCommand(kOverview, [this] { OnOverview(); });
    MapCommand(kKaraokeView, [this] { OpenMidiView(kKaraokeKind, nullptr, nullptr); });
    // The overview is only the kind the chooser starts on; the user may pick another.
    MapCommand(kNewMidiView, [this] { OpenChosenMidiView(kOverviewKind); });
    for (UINT id : {kPianoRoll, kEventList, kOverview, kKaraokeView}) MapUpdateUI(id, withMidi);
    MapUpdateUI(kNewMidiView, always);
    MapCommand(kDefaultTempo, [this] { OnDefaultTempo(); });
    MapUpdateUI(kDefaultTempo, always);
    // Both wait for their dialogs: grey until the program has them.
    MapCommand(kInstrumentTemplates, [this] { OnInstrumentTemplates(); });
    MapUpdateUI(kInstrumentTemplates, [](CCmdUI* ui) {
        const auto dialogs = Dialogs();
        ui->Enable(dialogs && dialogs->instrumentTemplates ? TRUE : FALSE);
    });
    MapCommand(kCreateDrumPattern, [this] { OnCreateDrumPattern(); });
    MapUpdateUI(kCreateDrumPattern, [this](CCmdUI* ui) {
        const auto dialogs = Dialogs();
        // Needs the MIDI document, at least one enabled instrument in use and an installed dialog.
        ui->Enable(m_pMidi && HasUsedInstruments() && dialogs && dialogs->createDrumPattern ? TRUE : FALSE);
    });
}

// The leading :: picks the global function; without it the method would call itself without end.
bool CLyrano4Doc::IsMidiLibraryLoaded() { return ::IsMidiLibraryLoaded(); }

// Fills one table of functions through which the MIDI views reach the document, the main frame and
// the dialogs, then publishes it as a service. Publishing comes last, so a view cannot find a
// half-filled table.
void CLyrano4App::InstallMidiViewHooks() {
    auto hooks = std::make_shared<MidiViewHooks>();
    hooks->setMainFrameViewKind = &SetMainFrameViewKind;
    hooks->undoRedo = [](CDocument* document, bool redo) {
        auto* doc = dynamic_cast<CLyrano4Doc*>(document);
        if (!doc) return;
        CUndoList* steps = doc->GetUndoList();
        // When there was nothing to undo or redo, the score's views are left as they are.
        if (!(redo ? steps->Redo() : steps->Undo())) return;
        UpdateScoreAfterUndo(doc);
    };
    hooks->undoRedoList = [](CView* view, bool redo) {
        if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
            frame->ShowUndoRedoList(redo ? CDialogUndoRedo::kRedo : CDialogUndoRedo::kUndo, view);
    };
    // As with systemSettings below, the caller's values are written only on OK; false means they
    // are untouched.
    hooks->fileSettings = [](CMidiPart& part, CMidiTrack* track, CWnd* parent, MidiFileSettings& values) {
        CMidiFileDialog dialog(part, track, parent);
        if (dialog.DoModal() != IDOK) return false;
        dialog.GetValues(values);
        return true;
    };
    hooks->systemSettings = [](CMidiSystem& column, CMidiViewBase& view, MidiSystemSettings& values) {
        CMidiSystemDialog dialog(column, &view);
        if (dialog.DoModal() != IDOK) return false;
        dialog.GetValues(values);
        return true;
    };
    hooks->eventDialog = [](CMidiTrackEvent& event, CMidiViewBase& view) {
        CMidiEventDialog dialog(&event, &view);
        // Set before DoModal, so that the dialog opens in the time mode its view is using.
        dialog.m_nTimeMode = view.GetTimeMode();
        return dialog.DoModal() == IDOK;
    };
    hooks->selection = [](CMidi& midi, CMidiView& view) {
        CMidiSelectionDialog dialog(midi, &view, dynamic_cast<CWnd*>(&view));
        dialog.m_pCurrentTrack = view.GetViewTrack();
        dialog.DoModal();
    };
    hooks->openMidiView = [](CMidi& midi, int kind, CMidiPart* part, CMidiTrack* track) -> CMidiView* {
        // The document is found through the MIDI object itself, so the new view belongs to that
        // object's document, not to whichever one is active.
        auto* doc = dynamic_cast<CLyrano4Doc*>(midi.GetDocument());
        return doc ? doc->OpenMidiView(kind, part, track) : nullptr;
    };
    hooks->closeTaskWindow = &CloseTaskWindow;
    ly::SetService<ly::MidiViewHooksService>(std::move(hooks));
}

// ---------------------------------------------------------------- playback console

void CLyrano4Doc::OnPlaybackConsole() {
    if (!m_pMidi) return;
    if (IPlaybackConsole* console = GetPlaybackConsoleOf(this))
        console->OnClose();
    else
        OpenPlaybackConsole(this);
}

// Goes through the whole conversion command: it returns at once without MIDI, stops a recording
// still running and then shows the options dialog, where Cancel leaves without a new score.
void CLyrano4Doc::OnConsoleClosed() { OnConvertMidiToEnf(); }

// ---------------------------------------------------------------- MIDI views

CMidiView* CLyrano4Doc::OpenMidiView(int kind, CMidiPart* part, CMidiTrack* track) {
    CDocTemplate* midiTemplate = MidiTemplate(kind);
    CFrameWnd* frame = midiTemplate ? midiTemplate->CreateNewFrame(this, nullptr) : nullptr;
    if (!frame) return nullptr;
    // The initial update makes the frame's view active, so it must come before GetActiveView. Part
    // and track are handed over last, to the view found there.
    midiTemplate->InitialUpdateFrame(frame, this);
    auto* view = dynamic_cast<CMidiView*>(frame->GetActiveView());
    if (view) view->SetMidiViewPartTrack(m_pMidi.get(), part, track);
    return view;
}

// Lets the user choose what to open when the chooser is installed, and otherwise opens a default
// for two of the kinds.
void CLyrano4Doc::OpenChosenMidiView(int kind) {
    if (!m_pMidi) return;
    const auto dialogs = Dialogs();
    CMidiTrack* track = nullptr;
    if (!dialogs || !dialogs->newMidiView) {
        // Without the chooser, the piano roll and the event list open on the first part's music.
        if (kind == kPianoRollKind) OpenMidiView(kind, nullptr, nullptr);
        if (kind == kEventListKind) OpenMidiView(kind, nullptr, FirstMusicTrack(m_pMidi.get()));
        return;
    }
    // Kind and track go in by reference: a user who came for the piano roll may leave with the
    // event list and another track. False means Cancel, and nothing opens.
    if (!dialogs->newMidiView(*this, AfxGetMainWnd(), kind, track)) return;
    OpenMidiView(kind, nullptr, track);
}

void CLyrano4Doc::OnOverview() {
    if (!m_pMidi || m_pMidi->GetPartCount() == 0) return;
    // With a single part there is nothing to choose, so the overview opens on it directly; with
    // several the chooser decides.
    if (m_pMidi->GetPartCount() == 1)
        OpenMidiView(kOverviewKind, m_pMidi->GetPart(0), nullptr);
    else
        OpenChosenMidiView(kOverviewKind);
}

void CLyrano4Doc::SetMidiViewTitle(CView* view, const CString& name) {
    auto* frame = view ? dynamic_cast<CChildFrame*>(view->GetParentFrame()) : nullptr;
    if (!frame) return;
    // A view named Flute gets the suffix " : Flute"; an empty name removes the suffix, with no
    // colon left behind.
    frame->m_strTitleSuffix = name.empty() ? CString() : CString(" : " + name);
    frame->OnUpdateFrameTitle(TRUE);
}

// ---------------------------------------------------------------- Edit menu dialogs

void CLyrano4Doc::OnDefaultTempo() {
    if (!m_pScore || !m_pTransaction) return;
    CTempoDlg dialog(AfxGetMainWnd());
    std::int32_t beatUnit = 4, dots = 0, bpm = 120;
    m_pScore->GetDefaultTempo(beatUnit, dots, bpm);
    dialog.m_nBeatUnit = beatUnit;
    dialog.m_nDots = dots;
    dialog.m_nTempo = bpm;
    if (dialog.DoModal() != IDOK) return;
    // Reached only after OK, and made through the transaction rather than by setting the score's
    // fields directly.
    m_pScore->SetDefaultTempo(*m_pTransaction, dialog.m_nBeatUnit, dialog.m_nDots, dialog.m_nTempo);
}

void CLyrano4Doc::OnInstrumentTemplates() {
    if (!m_pScore || !m_pTransaction) return;
    const auto dialogs = Dialogs();
    if (!dialogs || !dialogs->instrumentTemplates) return;
    // The dialog edits a copy, so Cancel drops it and the score's own table has not been touched.
    auto voices = std::make_unique<VoiceTable>(m_pScore->GetVoiceTable());
    if (!dialogs->instrumentTemplates(*voices, AfxGetMainWnd())) return;
    // Opened only after OK, so a cancelled dialog starts no edit. The scope lasts to the end of
    // the method and so encloses the change added below.
    ly::EditScope step(*m_pTransaction, kChangeScoreVoices);
    m_pTransaction->Add(std::make_unique<COpScoreVoicesChange>(m_pScore.get(), *voices));
}

// Disabled instruments do not count: one enabled with 0 uses beside one disabled with 12 sums to 0
// and gives false.
bool CLyrano4Doc::HasUsedInstruments() const {
    if (!m_pInstruments) return false;
    std::uint64_t uses = 0;
    for (const CMidiInstrument* instrument : m_pInstruments->GetInstruments())
        if (instrument->IsEnabled()) uses += instrument->GetUseCount();
    return uses > 0;
}

void CLyrano4Doc::OnCreateDrumPattern() {
    if (!m_pMidi) return;
    // Unlike the instrument templates, this dialog works on the document's own MIDI, not on a
    // copy.
    if (const auto dialogs = Dialogs(); dialogs && dialogs->createDrumPattern)
        dialogs->createDrumPattern(*m_pMidi, AfxGetMainWnd());
}
