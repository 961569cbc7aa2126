/*
 * Holds a score, a MIDI object or both, and carries them from creation or opening through playback
 * and saving to closing. Opening picks a reader by file extension, while a new document is made
 * according to the request bits in the application's m_dwAppFlags. A score that was read or built
 * goes through ShowReadyScore, which needs m_pScore and derives the linked MIDI from it. Playback
 * commands work on m_pMidi, and a rewind or a close is broadcast to the MIDI views and the
 * console. Saving first asks which side the document owns: a score takes precedence, and a MIDI
 * object is saved as a MIDI file only without one.
 */
#include "shell/lyrano_doc.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

#include "dialogs/new_score_dialog.h"
#include "editing/palette_set.h"
#include "midi/model/midi.h"
#include "midi/model/midifilereader.h"
#include "midi/performance/player.h"
#include "midi/performance/swing.h"
#include "midi/views/midi_per_track_view.h"
#include "midi/views/midi_view.h"
#include "operations/edit_transaction.h"
#include "platform/commdlg.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "platform/rcdata.h"
#include "platform/stringtable.h"
#include "records/recordstream.h"
#include "score/interchange_seams.h"
#include "score/midi_instrument.h"
#include "score/score.h"
#include "score/score_structure.h"
#include "shell/lyrano_app.h"
#include "shell/main_frame.h"
#include "shell/mini_console.h"
#include "shell/startup_hooks.h"

namespace {

constexpr UINT kIdpFailedToOpenDoc = 61697;
constexpr UINT kInvalidImageAssociations = 77;
constexpr UINT kMidiFileCaption = 314;
constexpr UINT kUnnamedFile = 63527;
constexpr UINT kNotScoreFile = 64850;
constexpr UINT kUnknownFileType = 64851;
constexpr UINT kNiffNotReadable = 64852;
constexpr UINT kResetToolsAndPalettes = 32928;
// Palette mode bits a new score clears.
constexpr std::uint32_t kNewScoreModeMask = 0x30BF58;
// ReadScoreFile stores the path of a native score under this setting number after a successful
// load.
constexpr int kLastScoreSetting = 265;
constexpr UINT kScoreFilters = 66;
constexpr UINT kMidiFilters = 69;
// Update code sent to the MIDI views once the play start has been reset; OnPlaybackRewind sends
// the same value.
constexpr int kMidiUpdateRewind = 12;

// An id without a string gives an empty text rather than an error.
std::string LoadText(UINT id) { return ly::LoadStringById(id).value_or(std::string()); }

// A message naming FILE with string ID ("%s" stands for the file).
void ReportFile(UINT id, const std::string& file) {
    CString text;
    text.Format(id, file.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// Whether PATH names a file of one of the extensions EXTS, ignoring case.
bool HasAnyExtension(const std::string& path, std::initializer_list<const char*> exts) {
    return std::any_of(exts.begin(), exts.end(),
                       [&](const char* ext) { return ly::HasExtension(path, ext); });
}

// With several bits in FLAG, one set bit is enough; without an application object the answer is
// false.
bool AppFlag(std::uint32_t flag) { return g_pApp && (g_pApp->m_dwAppFlags & flag) != 0; }

}  // namespace

IMPLEMENT_DYNCREATE(CLyrano4Doc, CDocument)

CLyrano4Doc::CLyrano4Doc() {
    RegisterDocumentPreferences();
    NewSettingSet();
    m_undoList.SetOwner(this);
    m_autosave.SetDocument(this);
    ResetRecording();
    MapCommand(kSwing, [this] { OnSwing(); });
    MapUpdateUI(kSwing, [this](CCmdUI* ui) { OnUpdateSwing(ui); });
    // These four commands, like the playback range below, are enabled only while the document has
    // a MIDI object; the handlers for play, stop and rewind test m_pMidi again themselves.
    for (UINT id : {kPlaybackPlay, kPlaybackPlayKey, kPlaybackStop, kPlaybackRewind})
        MapUpdateUI(id, [this](CCmdUI* ui) { ui->Enable(m_pMidi ? TRUE : FALSE); });
    MapCommand(kPlaybackPlay, [this] { OnPlaybackPlay(); });
    MapCommand(kPlaybackPlayKey, [this] { OnPlaybackPlay(); });
    MapCommand(kPlaybackStop, [this] { OnPlaybackStop(); });
    MapCommand(kPlaybackRewind, [this] { OnPlaybackRewind(); });
    MapCommand(kMetronomeSettings, [this] { OnMetronomeSettings(); });
    MapCommand(kPlaybackRange, [this] { OnPlaybackRange(); });
    MapUpdateUI(kPlaybackRange, [this](CCmdUI* ui) { ui->Enable(m_pMidi ? TRUE : FALSE); });
    MapCommand(kConvertMidiToEnf, [this] { OnConvertMidiToEnf(); });
    MapUpdateUI(kConvertMidiToEnf, [this](CCmdUI* ui) { OnUpdateConvertMidiToEnf(ui); });
    MapRecordCommands();
    MapMidiDocumentCommands();
}

CLyrano4Doc::~CLyrano4Doc() {
    if (IPlaybackConsole* console = GetPlaybackConsoleOf(this)) {
        // Taking the console's view away must not close the document again.
        m_bAutoDelete = FALSE;
        console->Destroy();
    }
    // The MIDI side lets go of the score and goes first, so neither points at the other once it
    // is gone and the score's objects no longer update MIDI that is about to go.
    if (m_pMidi && m_pScore) m_pMidi->SetScore(nullptr);
    m_pMidi.reset();
    m_pScore.reset();
    // The transaction was given the addresses of m_undoList and m_nIdCounter, so it goes here,
    // while those members still exist.
    m_pTransaction.reset();
    if (m_pInstruments) m_pInstruments->Clear();
    m_pInstruments.reset();
    m_autosave.DeleteFile();
}

// The second flag belongs to the application, so while it is set every document reports itself
// busy, not just the one being worked on.
bool CLyrano4Doc::IsBusy() const { return m_bBusy || (g_pApp && g_pApp->m_bStructureBusy); }

// A score counts as the document's own only when it points back to this document; saving and the
// swing command rely on this, not on m_pScore alone.
bool CLyrano4Doc::HasOwnScore() { return m_pScore && m_pScore->GetDocument() == this; }

bool CLyrano4Doc::HasOwnMidi() const { return m_pMidi && m_pMidi->GetDocument() == this; }

ly::IPathObject* CLyrano4Doc::GetEditScore() { return m_pScore.get(); }
ly::IPathObject* CLyrano4Doc::GetEditMidi() { return m_pMidi.get(); }

void CLyrano4Doc::ResetRecording() {
    SetArmedTracks(nullptr, nullptr);
    m_nSplitKey = 0;
    m_bDrumKitRecording = m_bStepTimeRecording = m_bNewTrackRecording = 0;
}

void CLyrano4Doc::CreateInstruments() { m_pInstruments = std::make_unique<CMidiInstrumentList>(this); }

// The transaction keeps working on this document's undo list and id counter, so it must not
// outlive the document. Each path that makes or reads a score or MIDI file needs one.
void CLyrano4Doc::CreateTransaction() {
    m_pTransaction = std::make_unique<CEditTransaction>(this, &m_undoList, &m_nIdCounter);
}

// Replaces whatever MIDI object there was with one tied to this document and its score. Recording
// is reset afterwards because tracks armed earlier were chosen from the object just replaced.
void CLyrano4Doc::CreateLinkedMidi() {
    m_pMidi = std::make_unique<CMidi>();
    m_pMidi->SetDocument(this);
    m_pMidi->SetScore(m_pScore.get());
    ResetRecording();
}

// Last step for a score that has been read or built; m_pScore must not be null. It replaces
// m_pMidi, which is why OnNewDocument skips it when a MIDI object already exists.
void CLyrano4Doc::ShowReadyScore() {
    // Times first: the MIDI built after them needs no second pass.
    m_pScore->RecomputeAllTimes();
    CreateLinkedMidi();
    m_pMidi->FlushAllUpdates(true);
    SetMainFrameViewKind(1);
}

bool CLyrano4Doc::WriteScoreFile(const std::string& path) {
    if (!m_pScore) return false;
    RecordWriter writer(path);
    m_pScore->Save(writer);
    return writer.WriteFile();
}

// Lends the device context of the first view, or null when there is no view or the view has no
// window. Hand it back through ReleaseMeasureDC, which looks up the first view anew, so the head
// of the view list must not change in between.
CDC* CLyrano4Doc::GetMeasureDC() {
    POSITION pos = GetFirstViewPosition();
    CView* view = pos ? GetNextView(pos) : nullptr;
    return view && view->m_hWnd ? view->GetDC() : nullptr;
}

void CLyrano4Doc::ReleaseMeasureDC(CDC* dc) {
    POSITION pos = GetFirstViewPosition();
    CView* view = pos ? GetNextView(pos) : nullptr;
    if (view && dc) view->ReleaseDC(dc);
}

namespace {

bool IsSwinging(const CMidi* midi) {
    const CMidiNoteGroup* style = midi ? midi->GetStyle() : nullptr;
    return style && style->GetKind() == kGroupSwing;
}

}  // namespace

// A toggle: a swing style is taken off again, and no style or one of another kind is replaced by
// swing. It needs both an own score and an own MIDI object, the same condition that enables the
// command.
void CLyrano4Doc::OnSwing() {
    if (!HasOwnScore() || !HasOwnMidi()) return;
    m_pMidi->SetStyle(IsSwinging(m_pMidi.get()) ? nullptr : new CStyleSwing);
    UpdateAllViews(nullptr);
}

void CLyrano4Doc::OnUpdateSwing(CCmdUI* ui) {
    ui->Enable(HasOwnScore() && HasOwnMidi());
    ui->SetCheck(IsSwinging(m_pMidi.get()) ? 1 : 0);
}

// ---------------------------------------------------------------- playback

void CLyrano4Doc::OnPlaybackPlay() {
    // One command serves as play, pause, record and end of recording, so the order of the tests
    // matters: a running recording is handled before playback, and both before armed tracks are
    // looked at.
    if (!m_pMidi) return;
    // A recording ends; a playback pauses; an armed recording starts.
    if (m_pMidi->IsRecording()) {
        StopRecording();
        return;
    }
    if (m_pMidi->IsPlaying()) {
        m_pMidi->Pause();
        return;
    }
    // Must come before HasRecordView, so that a track removed since it was armed cannot start a
    // recording.
    DropRemovedRecordTracks();
    if (HasRecordView()) {
        // The windows of the record views come to the top.
        for (CMidiPerTrackView* target : {m_pSecondRecordView, m_pRecordView})
            if (auto* view = dynamic_cast<CView*>(target))
                if (CFrameWnd* frame = view->GetParentFrame()) frame->BringWindowToTop();
        // A drum kit recording uses only the first armed track and voice; otherwise both armed
        // tracks are passed on, with the key that splits the input between them.
        if (m_bDrumKitRecording)
            StartRecordingOne(GetArmedTrack(false), GetArmedVoice(false));
        else
            StartRecordingTracks(GetArmedTrack(false), GetArmedVoice(false), GetArmedTrack(true),
                                 GetArmedVoice(true), m_nSplitKey);
        return;
    }
    // From the play start that a MIDI view set, unless a paused playback goes on.
    CView* active = g_pApp ? g_pApp->GetActiveView() : nullptr;
    // The position is moved only for a start tick above 0. A start tick of 480 in an active MIDI
    // view makes a stopped player begin there, while a paused one resumes where it was; the -1
    // left by a rewind changes nothing here.
    if (dynamic_cast<CMidiView*>(active) && m_pMidi->GetPlayStartTick() > 0 && !m_pMidi->IsPaused())
        if (auto* player = dynamic_cast<CMidiPlayer*>(m_pMidi->GetPlayer(false)))
            player->SetPosition(m_pMidi->GetPlayStartTick());
    m_pMidi->Play();
}

void CLyrano4Doc::OnPlaybackStop() {
    if (m_pMidi && m_pMidi->IsRecording())
        StopRecording();
    else if (m_pMidi)
        m_pMidi->Stop();
}

// Stops first, which also ends a recording, then clears the play start. The value -1 fails the
// "greater than 0" test in OnPlaybackPlay, so the next Play does not jump to the old start.
void CLyrano4Doc::OnPlaybackRewind() {
    if (!m_pMidi) return;
    OnPlaybackStop();
    m_pMidi->SetPlayStartTick(-1);
    UpdateMidiViews(nullptr, 12, nullptr);
}

void CLyrano4Doc::UpdateMidiViews(CView* sender, int code, CHint* hint) {
    // Works on a copy, because an update may add or remove views and would otherwise invalidate
    // the loop over m_viewList.
    const std::vector<CView*> views = m_viewList;
    for (CView* view : views)
        if (view != sender)
            if (auto* midiView = dynamic_cast<CMidiView*>(view)) midiView->Update(sender, code, hint);
    NotifyMidiConsole(this, code, hint);
}

// Form without a sender, so no MIDI view is left out. Only a change of the play state goes on to
// the main frame's mini console; other codes stop after the views and the playback console.
void CLyrano4Doc::UpdateMidiViews(int code, CHint* hint) {
    UpdateMidiViews(nullptr, code, hint);
    if (code != CLYMiniConsole::kPlayStateChanged) return;
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->MiniConsole().OnDocumentNotify(this, code);
}

void CLyrano4Doc::UpdateAllDocumentViews(int code, CHint* hint) {
    // Ordinary views take a CObject hint. A hint that is not also a CObject reaches them as null,
    // while MIDI views get the original pointer.
    CObject* object = dynamic_cast<CObject*>(hint);
    const std::vector<CView*> views = m_viewList;
    for (CView* view : views) {
        if (auto* midiView = dynamic_cast<CMidiView*>(view))
            midiView->Update(nullptr, code, hint);
        else
            view->OnUpdate(nullptr, code, object);  // the console's view tells the console
    }
}

void CLyrano4Doc::SetPathName(LPCTSTR path, BOOL addToMRU) {
    // A recovery file or a file the CD writer opens is not one the user chose.
    if (AppFlag(APPF_AUTOSAVE_FILE | APPF_CD_EXPORT)) addToMRU = FALSE;
    CDocument::SetPathName(path, addToMRU);
}

// ---------------------------------------------------------------- opening

BOOL CLyrano4Doc::OnOpenDocument(LPCTSTR path) {
    // The guard must be made before the flag is cleared: it saves the value found now and restores
    // it on every return below, failures included.
    DocumentUiFlagGuard<CLyrano4Doc> guard(this);
    m_bUiEnabled = 0;
    if (!CDocument::OnOpenDocument(path)) return FALSE;
    CreateInstruments();
    if (AppFlag(APPF_AUTOSAVE_FILE)) m_bRecovered = 1;
    const std::string file = path;
    BOOL opened = FALSE;
    // The extension alone decides, ignoring case: "song.MID" is read as MIDI, "song.nif" is
    // imported and "song.enf" is loaded natively. Any other name is reported and refused.
    if (HasAnyExtension(file, {"mid", "midi", "rmi"})) {
        opened = ReadMidiFile(file);
    } else if (HasAnyExtension(file, {"nif", "enf"})) {
        opened = ReadScoreFile(file, ly::HasExtension(file, "nif"));
    } else {
        ReportFile(kUnknownFileType, file);
        return FALSE;
    }
    if (!opened) return FALSE;
    ResetRecording();
    PlacePalettes(0);
    // The CD writer opens scores only to export them, so the user's current tool and palettes are
    // left alone.
    if (!AppFlag(APPF_CD_EXPORT)) ResetToolsAndPalettes();
    return TRUE;
}

// Fills a MIDI object without making a score, so HasOwnScore stays false and later saves take the
// MIDI branch. A read error is shown here and makes the opening fail.
BOOL CLyrano4Doc::ReadMidiFile(const std::string& path) {
    CreateTransaction();
    m_pMidi = std::make_unique<CMidi>();
    m_pMidi->PrepareRebuild(this);
    CMidiFileReader reader(path);
    if (!reader.Read(m_pMidi.get())) {
        ::MessageBox(nullptr, reader.FormatErrorMessage().c_str(), LoadText(kMidiFileCaption).c_str(),
                     MB_OK | MB_ICONERROR);
        return FALSE;
    }
    OpenPlaybackConsole(this);
    return TRUE;
}

BOOL CLyrano4Doc::ReadScoreFile(const std::string& path, bool niff) {
    m_pScore = std::make_unique<CScore>();
    CreateTransaction();
    if (niff) {
        // NIFF import depends on a registered service; without one the user is told and the
        // document does not open.
        if (!ly::GetService<ly::ScoreImporterService>()) {
            ReportFile(kNiffNotReadable, path);
            return FALSE;
        }
        if (!m_pScore->ImportFile(this, path)) return FALSE;
    } else {
        // Loading has two stages: the reader first takes in the file, then the score is built from
        // its records. They fail with different messages, and the second reports only the case the
        // loader does not report itself.
        RecordReader reader(path, this);
        if (!reader.LoadFile()) {
            AfxMessageBox(kIdpFailedToOpenDoc, MB_ICONEXCLAMATION | MB_OK);
            return FALSE;
        }
        if (!m_pScore->Load(this, reader)) {
            // The loader tells of damaged and newer files itself, not of a file of another kind.
            if (m_pScore->GetLoadError() == ScoreLoadError::kNotScoreFile) ReportFile(kNotScoreFile, path);
            return FALSE;
        }
        if (g_pApp && !AppFlag(APPF_AUTOSAVE_FILE | APPF_CD_EXPORT))
            g_pApp->SetSettingString(kLastScoreSetting, path);
        // Bad page image links only cause a warning; the score still opens. The check is skipped
        // during a CD export, so no box interrupts it.
        if (!AppFlag(APPF_CD_EXPORT) && !m_pScore->CheckAllPageImages())
            AfxMessageBox(kInvalidImageAssociations, MB_OK | MB_ICONEXCLAMATION);
    }
    ShowReadyScore();
    return TRUE;
}

// ---------------------------------------------------------------- new documents

BOOL CLyrano4Doc::OnNewDocument() {
    DocumentUiFlagGuard<CLyrano4Doc> guard(this);
    m_bUiEnabled = 0;
    if (!CDocument::OnNewDocument()) return FALSE;
    CreateInstruments();
    CreateTransaction();
    // A copy of the request bits, tested in a fixed order so that the first match wins. With
    // 0x60000, APPF_NEW_MIDI and APPF_MIDI_INPUT together, NewMidiDocument is called with true;
    // with no matching bit the new score dialog opens.
    const std::uint32_t flags = g_pApp ? g_pApp->m_dwAppFlags : 0;
    BOOL made = FALSE;
    if (flags & APPF_FROM_RECOGNITION) {
        // Cleared before recognition runs, so a failed or cancelled attempt does not turn the next
        // new document into a recognition as well.
        g_pApp->m_dwAppFlags &= ~APPF_FROM_RECOGNITION;
        made = NewFromRecognition();
        if (made) ShowRecognizedScore();
    } else if (flags & APPF_FROM_SCORE_STRUCTURE) {
        made = NewFromScoreStructure();
    } else if (flags & APPF_FROM_MIDI_CONVERSION) {
        made = NewFromMidiConversion();
    } else if (flags & APPF_AUTOSAVE_FILE) {
        made = OpenRecoveredFile();
    } else if (flags & APPF_NEW_MIDI) {
        made = NewMidiDocument((flags & APPF_MIDI_INPUT) != 0);
    } else {
        made = NewFromDialog();
    }
    if (!made) return FALSE;
    if (m_pScore) {
        // Dialog and score structure documents have already been through ShowReadyScore and own a
        // MIDI object; the test avoids building it a second time.
        if (!m_pMidi) ShowReadyScore();
        MeasureStaves();
    }
    PlacePalettes(0);
    return TRUE;
}

BOOL CLyrano4Doc::NewFromDialog() {
    CNewEmfDlg dialog(AfxGetMainWnd());
    if (dialog.DoModal() != IDOK) return FALSE;
    if (!CreateScoreFromDialog(dialog.m_pageSetup, dialog.m_setup, dialog.m_info, dialog.m_pageTemplate))
        return FALSE;
    ResetToDefaults();
    m_pScore->GetTextStyles().SetDefaults();
    // A new score starts with automatic beaming and spacing on.
    g_paletteSet.SetModeFlags(kNewScoreModeMask, MODE_AUTO_BEAMING);
    g_paletteSet.SetModeFlags(kNewScoreModeMask, MODE_AUTO_SPACING);
    ShowReadyScore();
    ResetToolsAndPalettes();
    return TRUE;
}

void CLyrano4Doc::ShowRecognizedScore() {
    // A recognised score has no file yet: Save asks for a name.
    m_bNeedsName = 1;
    g_paletteSet.SetModeFlags(MODE_AUTO_BEAMING | MODE_AUTO_SPACING, 0);
    ResetToolsAndPalettes();
}

// SendMessage returns only after the main window has handled the command, so the reset is complete
// when this returns. Without a main window nothing happens.
void CLyrano4Doc::ResetToolsAndPalettes() {
    if (CWnd* frame = AfxGetMainWnd()) frame->SendMessage(WM_COMMAND, kResetToolsAndPalettes, 0);
}

// Without a main window the metrics are still updated, with a null device context. A context that
// was obtained is released right afterwards.
void CLyrano4Doc::MeasureStaves() {
    CWnd* main = AfxGetMainWnd();
    CDC* dc = main && main->m_hWnd ? main->GetDC() : nullptr;
    m_pScore->UpdateStaffMetrics(dc);
    if (dc) main->ReleaseDC(dc);
}

BOOL CLyrano4Doc::CreateScoreFromDialog(PageTemplateList pageSetup, StaffSetup setup, tagScoreInfo info,
                                        PageTemplate) {
    // The settings hold only a pointer to this description, so it has to live until
    // CreateFromTemplate has returned.
    const NewPartDescription part = MakeNewPartDescription(info, setup, pageSetup);
    NewScoreSettings settings;
    settings.templateIndex = NewScoreSettings::kCustomTemplate;
    settings.title = info.title;
    settings.composer = info.composer;
    settings.beatUnit = info.beatUnit;
    settings.dots = info.dots;
    settings.tempo = info.tempo;
    settings.part = &part;
    m_pScore = std::make_unique<CScore>();
    if (!m_pScore->CreateFromTemplate(this, settings)) {
        m_pScore.reset();
        return FALSE;
    }
    return TRUE;
}

BOOL CLyrano4Doc::NewFromScoreStructure() {
    CScoreStructure4* structure = CScoreStructure4::GetLive();
    // Cleared before the structure is checked, so that the request is used up even when there is
    // no live structure.
    if (g_pApp) g_pApp->m_dwAppFlags &= ~APPF_FROM_SCORE_STRUCTURE;
    if (!structure) return FALSE;
    return MakeNewScore([&] { return structure->BuildDocument(this) != 0; });
}

// Common frame for scores filled by a callback: FILL finds m_pScore already attached to this
// document and with default text styles. Layout follows only when FILL succeeds.
BOOL CLyrano4Doc::MakeNewScore(const std::function<bool()>& fill) {
    BeginWaitCursor();
    m_pScore = std::make_unique<CScore>();
    m_pScore->SetDocument(this);
    m_pScore->GetTextStyles().SetDefaults();
    const bool filled = fill();
    if (filled) {
        m_pScore->MeasureTextsWithScreenDC();
        m_pScore->Paginate(nullptr);
        m_pScore->Paginate(nullptr);
    }
    EndWaitCursor();
    // A score without parts counts as a failure even if FILL reported success. It is dropped, so
    // m_pScore is null again for the caller.
    if (!filled || m_pScore->GetPartCount() == 0) {
        m_pScore.reset();
        return FALSE;
    }
    ResetToDefaults();
    ShowReadyScore();
    return TRUE;
}

// Opens the recovery file as a second document through the application and leaves the result, or
// null, in RecoveredDocument(). It returns FALSE even on success, because this document was only
// the vehicle for the request and is not to be kept.
BOOL CLyrano4Doc::OpenRecoveredFile() {
    CLyrano4Doc* opened = nullptr;
    if (g_pApp && !RecoveredPath().empty())
        opened = dynamic_cast<CLyrano4Doc*>(g_pApp->OpenDocumentFile(RecoveredPath().c_str()));
    if (opened) {
        // With an empty path SaveByRules goes to Save As, so the recovered work is not written
        // back to the recovery file; the modified flag marks it as unsaved.
        opened->m_strPathName.Empty();
        opened->SetModifiedFlag(TRUE);
    }
    RecoveredDocument() = opened;
    // Cleared only now, because the nested opening reads this bit to set m_bRecovered and to keep
    // the path out of the recent files and the last score setting.
    if (g_pApp) g_pApp->m_dwAppFlags &= ~APPF_AUTOSAVE_FILE;
    return FALSE;
}

// Makes this document from a clone of SOURCE's score, handing PART to the clone. It fails without
// a source score or when cloning fails.
BOOL CLyrano4Doc::CreateFromScoreCopy(CLyrano4Doc* source, CPart* part) {
    DocumentUiFlagGuard<CLyrano4Doc> guard(this);
    m_bUiEnabled = 0;
    if (!source || !source->m_pScore) return FALSE;
    CreateInstruments();
    m_pScore = source->m_pScore->Clone(this, part);
    if (!m_pScore) return FALSE;
    // The properties travel through an in-memory record stream: the source writes them and this
    // document reads them back, so both use the same format as a saved file.
    RecordWriter writer;
    source->WriteProperties(writer);
    RecordReader reader(writer, this);
    ReadProperties(reader);
    CreateLinkedMidi();
    CreateTransaction();
    PlacePalettes(0);
    return CDocument::OnNewDocument();
}

// ---------------------------------------------------------------- saving

bool CLyrano4Doc::SaveByRules() {
    const std::string path = m_strPathName;
    if (path.empty() || m_bNeedsName) return SaveAsByRules();
    if (HasOwnScore()) {
        // Native bytes go only into a native file: a score read from a file of another format
        // is saved under a new name.
        if (!ly::HasExtension(path, "enf")) return SaveAsByRules();
        return ExportAs(path, kExportNative, false);
    }
    if (HasOwnMidi()) {
        if (!ExportAs(path, MidiSaveType(), false)) return false;
        SetModifiedFlag(FALSE);
        return true;
    }
    return false;
}

// Only format 1 is kept as such; every other case, including no MIDI object, gives the format 0
// type.
int CLyrano4Doc::MidiSaveType() const {
    return m_pMidi && m_pMidi->GetFileFormat() == 1 ? kExportMidi1 : kExportMidi0;
}

bool CLyrano4Doc::SaveAsByRules() {
    const bool ownScore = HasOwnScore();
    if (!ownScore && !HasOwnMidi()) return false;
    std::string name = m_strPathName;
    if (name.empty() && m_pScore) {
        name = m_pScore->GetTitle();
        // The extension is added so that RemoveExtension below has one to take off. A title such
        // as "Op. 27" becomes "Op. 27.enf" and then "Op. 27" again, instead of being cut at its
        // own dot.
        if (!name.empty()) name += ".enf";
    }
    if (name.empty()) name = LoadText(kUnnamedFile);
    name = ly::RemoveExtension(name);
    const std::string filters = FileDialogFilter(ownScore ? kScoreFilters : kMidiFilters);
    CFileDialog dlg(FALSE, "enf", name.c_str(),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER | OFN_ENABLESIZING, filters.c_str(),
                    AfxGetMainWnd());
    if (dlg.DoModal() != IDOK) return false;
    const std::string path = dlg.GetPathName();
    const int filter = static_cast<int>(dlg.m_ofn.nFilterIndex);
    // Filter indexes count from 1. For a score the first filter therefore gives export type 0,
    // while a MIDI document uses the index as the type directly, so its first filter gives 1.
    const int type = ownScore ? filter - 1 : filter;
    const bool written = ExportAs(path, type, false);
    if (!written) return false;
    // Only a native save settles the name. After an export to another format a recognised score
    // still counts as unnamed, and Save asks again.
    if (ownScore && type == kExportNative) m_bNeedsName = 0;
    if (!ownScore) {
        // A MIDI document's own format is the MIDI file.
        SetModifiedFlag(FALSE);
        SetPathName(path.c_str(), FALSE);
    }
    return true;
}

void CLyrano4Doc::OnFileSave() { SaveByRules(); }

void CLyrano4Doc::OnFileSaveAs() { SaveAsByRules(); }

// A cancelled Save As dialog comes back as FALSE, just like a failed write, so the caller can tell
// that nothing was saved.
BOOL CLyrano4Doc::DoFileSave() { return SaveByRules() ? TRUE : FALSE; }

BOOL CLyrano4Doc::OnSaveDocument(LPCTSTR path) {
    const std::string file = path ? path : "";
    if (HasOwnScore()) {
        // Native data is written only under the "enf" extension; another name fails before a file
        // is touched, and path and modified flag stay as they were.
        if (!ly::HasExtension(file, "enf") || !WriteScoreFile(file)) return FALSE;
    } else if (HasOwnMidi()) {
        if (!ExportAs(file, MidiSaveType(), true)) return FALSE;
    } else {
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    SetPathName(file.c_str());
    return TRUE;
}

// ---------------------------------------------------------------- closing

BOOL CLyrano4Doc::SaveModified() {
    // The recording ends before the base class asks about saving, so the take is already part of
    // the document when that question is decided.
    if (m_pMidi && m_pMidi->IsRecording()) StopRecording();
    return CDocument::SaveModified();
}

void CLyrano4Doc::OnCloseDocument() {
    if (m_pMidi) {
        // A running recording is finished as Stop finishes it, which keeps the take.
        OnPlaybackStop();
        m_pMidi->SetPlayStartTick(-1);
        UpdateMidiViews(nullptr, kMidiUpdateRewind, nullptr);
    }
    if (CView* console = GetPlaybackConsoleView(this)) {
        // The console stays open without the document.
        const BOOL autoDelete = m_bAutoDelete;
        // Removing the last view would otherwise close the document from inside this close. The
        // old value is put back before the base class runs, which uses it to decide whether to
        // delete the document.
        m_bAutoDelete = FALSE;
        RemoveView(console);
        m_bAutoDelete = autoDelete;
    }
    CDocument::OnCloseDocument();
}

void CLyrano4Doc::OnChangedViewList() {
    // The base class may delete this object when the list is empty, so the function returns at
    // once without touching a member.
    if (m_viewList.empty()) {
        CDocument::OnChangedViewList();  // closes the document
        return;
    }
    CDocument::OnChangedViewList();
    CView* console = GetPlaybackConsoleView(this);
    // A console alone does not keep a document open. Removing it calls this function again with an
    // empty list, which closes the document, so nothing that uses members may follow this line.
    if (console && m_viewList.size() == 1 && m_viewList.front() == console) RemoveView(console);
}
