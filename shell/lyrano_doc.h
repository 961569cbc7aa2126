#pragma once
// The score document: one score with its MIDI side, or a MIDI document read from a MIDI file,
// shown by the page view, the MIDI views and the playback console. It owns the score, the MIDI
// document, the instrument list, the undo history, the object-id counter, the edit
// transaction, the recording state, the autosave state and the document settings.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "midi/model/midi_services.h"
#include "operations/properties.h"
#include "operations/undo_list.h"
#include "platform/docview.h"
#include "recognition/recognition_engine.h"
#include "score/score_setup.h"
#include "shell/autosave.h"

class CEditTransaction;
class CMidi;
class CMultithreadProgressJob;
class CMidiInstrumentList;
class CMidiPart;
class CMidiPerTrackView;
class CMidiTrack;
class CMidiView;
class CPart;
class CRecogList;
class CScore;

// Export types of CLyrano4Doc::ExportAs.
enum ExportType : int {
    kExportNative = 0,
    kExportMidi0 = 1,
    kExportMidi1 = 2,
    kExportMusicXml = 3,
    kExportNiff = 4,
    kExportFfin = 5,
    kExportNiffOld = 6,
    kExportNiffVariant = 7,
};

class CLyrano4Doc : public CDocument, public IPropertiesOwner, public ly::IMidiDocument {
    DECLARE_DYNCREATE(CLyrano4Doc)
public:
    CLyrano4Doc();
    ~CLyrano4Doc() override;

    // Busy byte set, or the application's structure being applied.
    bool IsBusy() const;
    bool HasOwnScore() override;
    bool HasOwnMidi() const override;
    CScore* GetScore() const { return m_pScore.get(); }
    CMidi* GetMidi() const { return m_pMidi.get(); }
    CEditTransaction* GetTransaction() const { return m_pTransaction.get(); }

    // Playback > Swing: installs the swing style on the MIDI document, or removes it.
    static constexpr UINT kSwing = 32794;
    void OnSwing();
    // Enabled when the document owns its score and its MIDI document; checked while swinging.
    void OnUpdateSwing(CCmdUI* ui);

    // Playback > Play (and 32922), Stop and Rewind; each enabled with a MIDI document. Play
    // pauses while playing.
    static constexpr UINT kPlaybackPlay = 32869;
    static constexpr UINT kPlaybackPlayKey = 32922;
    static constexpr UINT kPlaybackStop = 32870;
    static constexpr UINT kPlaybackRewind = 32871;
    void OnPlaybackPlay();
    void OnPlaybackStop();
    // Stop, and the play start goes back to the beginning.
    void OnPlaybackRewind();

    // Options > Metronome Settings (always) and Playback > Set Play Range (with a MIDI document:
    // the range or all measures and the loop switch, then Rewind). playback_dialog_commands.cpp
    static constexpr UINT kMetronomeSettings = 22474;
    static constexpr UINT kPlaybackRange = 32881;
    void OnMetronomeSettings();
    void OnPlaybackRange();

    // Edit > Convert MIDI to ENF: the MIDI document becomes a new score document through the
    // options dialog. Enabled for a MIDI document that is not its score's own.
    static constexpr UINT kConvertMidiToEnf = 32890;
    void OnConvertMidiToEnf();
    void OnUpdateConvertMidiToEnf(CCmdUI* ui);
    // The score of the live MIDI conversion; FALSE without one or when it fails.
    BOOL NewFromMidiConversion();

    // Every MIDI view but SENDER hears the change, then the playback console when it shows
    // this document's MIDI document.
    void UpdateMidiViews(CView* sender, int code, CHint* hint);
    // Writes the score as a native file to PATH; false without a score or when it could not be
    // written. Path, title and modified flag stay as they are.
    bool WriteScoreFile(const std::string& path);

    // A recovery file or a file opened for the CD writer never joins the recent-file list.
    void SetPathName(LPCTSTR path, BOOL addToMRU = TRUE) override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR path) override;
    BOOL OnSaveDocument(LPCTSTR path) override;
    // A running take is finished (and turned into notes) before "Save changes?" is asked, so
    // that it can be kept.
    BOOL SaveModified() override;
    void OnCloseDocument() override;
    void OnChangedViewList() override;
    void OnFileSave() override;
    void OnFileSaveAs() override;
    // The save of the "Save changes?" question: File > Save's rules, answering the result.
    BOOL DoFileSave() override;
    // A new document from a copy of SOURCE's score (only PART when given).
    BOOL CreateFromScoreCopy(CLyrano4Doc* source, CPart* part);
    // The recovered autosave file opens as a document of its own; always FALSE.
    BOOL OpenRecoveredFile();
    // The score of the live score structure; FALSE without one or when it cannot be built.
    BOOL NewFromScoreStructure();
    // A new score of the document's own that FILL fills, laid out, with its MIDI side; FALSE
    // (and no score) when FILL fails or makes no part.
    BOOL MakeNewScore(const std::function<bool()>& fill);
    // The score of the New Score dialog: one part built from its records.
    BOOL CreateScoreFromDialog(PageTemplateList pageSetup, StaffSetup setup, tagScoreInfo info,
                               PageTemplate pageTemplate);

    // ---- further sources of a new document (new_document_sources.cpp)
    // The pages of the recognition job list recognised into a new score (one progress line per
    // processor); the document is named after the list's first score part. FALSE when the pages
    // were not chosen or not recognised.
    BOOL NewFromRecognition();
    // The worker of the recognition run: a new score filled by the recognition engine.
    int RecognizePages(CMultithreadProgressJob* job);
    // An empty MIDI document (part 0 with one track and one bar); with OPENTRACKVIEW its track is
    // armed for recording. TRUE.
    BOOL NewMidiDocument(bool openTrackView);
    // The mini console and the playback console hear that the armed state changed.
    void AnnounceArmedState();

    // ---- export dispatch (export_dispatch.cpp)
    // Writes the document to PATH as TYPE; QUIET asks nothing and reports nothing. True when
    // the file was written.
    bool ExportAs(const std::string& path, int type, bool quiet);
    // A format 1 MIDI file of performed times for the CD writer; 1.
    int ExportMidiForCd(const std::string& path);
    bool ExportMusicXml(const std::string& path);
    bool ExportNiffOrFfin(const std::string& path, int type);

    // ---- autosave (autosave.cpp)
    // Timer 1 of a score view: one minute for the autosave (at most one a minute counts).
    void OnAutosaveTimer(UINT_PTR timerId);

    // ---- document preferences (document_preferences.cpp)
    void RegisterDocumentPreferences();
    // The palette set takes the rehearsal-mark kind of preference 8224.
    void ApplyDocumentPreferences();

    // ---- ly::IMidiDocument
    ly::IPathObject* GetEditScore() override;
    ly::IPathObject* GetEditMidi() override;
    void MarkModified() override { SetModifiedFlag(TRUE); }
    void OnUndoableAction() override { m_autosave.OnAction(); }
    std::uint32_t* GetIdCounter() override { return &m_nIdCounter; }
    CUndoList* GetUndoList() override { return &m_undoList; }
    CEditTransaction* GetEditTransaction() override { return m_pTransaction.get(); }
    CMidiInstrumentList* GetInstrumentList() override { return m_pInstruments.get(); }
    IPropertiesOwner* GetSettingsOwner() override { return this; }
    CDC* GetMeasureDC() override;
    void ReleaseMeasureDC(CDC* dc) override;
    // With code 13 (play state) the main frame's mini console hears it too.
    void UpdateMidiViews(int code, CHint* hint) override;
    void UpdateOtherMidiViews(CView* sender, int code, CHint* hint) override {
        UpdateMidiViews(sender, code, hint);
    }
    void SetFrameTitleSuffix(CView* view, const std::string& text) override { SetMidiViewTitle(view, text); }
    // MIDI views through their Update, the others through OnUpdate with the hint as object, then
    // the console.
    void UpdateAllDocumentViews(int code, CHint* hint) override;
    // A recording is armed.
    bool HasRecordView() override { return m_pRecordView != nullptr || m_pRecordTrack != nullptr; }

    // Views and armed tracks null, split key 0, the three recording bytes 0.
    void ResetRecording();

    std::uint8_t m_bBusy = 0;
    std::uint8_t m_bNeedsName = 0;
    std::uint8_t m_bReportShown = 0;
    std::uint8_t m_bRecovered = 0;
    std::uint8_t m_bUiEnabled = 1;
    RecognitionStatistics m_statistics;
    CRecogList* m_pJobList = nullptr;
    CMidiPerTrackView* m_pRecordView = nullptr;
    CMidiPerTrackView* m_pSecondRecordView = nullptr;
    std::int32_t m_nSplitKey = 0;
    std::uint8_t m_bDrumKitRecording = 0;
    std::uint8_t m_bStepTimeRecording = 0;
    std::uint8_t m_bNewTrackRecording = 0;
    CAutosave m_autosave;

    // ---- recording (record_commands.cpp)
    static constexpr UINT kPlaybackRecord = 22442;
    static constexpr UINT kStepTimeRecord = 22459;
    static constexpr UINT kVirtualDrumKit = 32883;
    static constexpr UINT kRecordNewTrack = 33176;
    // Toggles of the program settings: external timer, synchro start, metronome.
    static constexpr UINT kExternalTimer = 22450;
    static constexpr UINT kSynchroStart = 22451;
    static constexpr UINT kRecordMetronome = 22453;
    void MapRecordCommands();
    // Arms one track or two with a key split through the record-track dialog; disarms when armed.
    void OnPlaybackRecord();
    void OnStepTimeRecord();
    void OnVirtualDrumKit();
    // Arms a new last track of the first part.
    void OnRecordNewTrack();
    // The timer library is loaded and there is an output port.
    bool IsMidiAvailable() const;
    // Records into TRACK alone (drum kit); VOICE -1 leaves the recorder's first free voice.
    void StartRecordingOne(CMidiTrack* track, int voice);
    // Records into TRACK1 and, when given, TRACK2 for the keys above SPLITKEY.
    void StartRecordingTracks(CMidiTrack* track1, int voice1, CMidiTrack* track2, int voice2, int splitKey);
    // An armed track that is gone (its addition undone) disarms.
    void DropRemovedRecordTracks();
    // Ends a recording: the take is quantised (and turned into notation with a score) in one undo
    // step, then the recording state is reset.
    void StopRecording();
    // Arms TRACK and SECOND (null: none); both null disarms.
    void SetArmedTracks(CMidiTrack* track, CMidiTrack* second);
    // The voice a track view would record into; without views, the recorder's first free voice.
    static constexpr int kFirstFreeVoice = -1;
    // The armed targets, kept as tracks while there are no track views to hold them.
    CMidiTrack* m_pRecordTrack = nullptr;
    CMidiTrack* m_pSecondRecordTrack = nullptr;

    // ---- MIDI views, playback console and MIDI dialogs (midi_document_commands.cpp)
    static constexpr UINT kPlaybackConsole = 32872;
    static constexpr UINT kDefaultTempo = 32889;
    static constexpr UINT kInstrumentTemplates = 32816;
    static constexpr UINT kCreateDrumPattern = 22466;
    static constexpr UINT kPianoRoll = 33131;
    static constexpr UINT kEventList = 33132;
    static constexpr UINT kOverview = 33133;
    static constexpr UINT kKaraokeView = 33134;
    static constexpr UINT kNewMidiView = 22411;
    // The kinds of MIDI view, by template.
    enum MidiViewKind : int { kPianoRollKind = 0, kEventListKind = 1, kOverviewKind = 2, kKaraokeKind = 3 };
    void MapMidiDocumentCommands();
    // Closes the console when it shows this document's MIDI document, else shows it there.
    void OnPlaybackConsole();
    // The console closed on this document: Convert MIDI to ENF.
    void OnConsoleClosed();
    // A new frame of KIND's template on this document; its MIDI view pointed at PART and TRACK,
    // or null when the frame has none.
    CMidiView* OpenMidiView(int kind, CMidiPart* part, CMidiTrack* track);
    // The New View chooser opening on KIND; on OK the chosen view at the chosen track.
    void OpenChosenMidiView(int kind);
    // The overview at once for a single part, else through the chooser.
    void OnOverview();
    void OnDefaultTempo();
    void OnInstrumentTemplates();
    void OnCreateDrumPattern();
    // Some instrument that plays has counted a use.
    bool HasUsedInstruments() const;
    static bool IsMidiLibraryLoaded();
    // The caption suffix " : NAME" (none for an empty name) of VIEW's child frame.
    static void SetMidiViewTitle(CView* view, const CString& name);

protected:
    // The instrument list and the edit transaction, new.
    void CreateInstruments();
    void CreateTransaction();
    // A MIDI document linked to the score, built from it.
    void CreateLinkedMidi();
    // A score just read or made: its linked MIDI document with the times, and the score's view
    // kind in the main window.
    void ShowReadyScore();
    // File > Save and File > Save As; true when the document was written.
    bool SaveByRules();
    bool SaveAsByRules();
    // The MIDI export type of the document's own MIDI file format.
    int MidiSaveType() const;
    // The New Score dialog's score, with the document settings and text styles at their defaults
    // and automatic beaming and spacing on; FALSE when cancelled.
    BOOL NewFromDialog();
    // A recognised score needs a name and starts with automatic beaming and spacing off.
    void ShowRecognizedScore();
    // The main frame's "Reset Tools and Palettes".
    void ResetToolsAndPalettes();
    // Every staff measures its texts with a device context of the main window.
    void MeasureStaves();
    // The readers of OnOpenDocument by kind of file.
    BOOL ReadMidiFile(const std::string& path);
    BOOL ReadScoreFile(const std::string& path, bool niff);

    std::unique_ptr<CScore> m_pScore;
    std::unique_ptr<CMidi> m_pMidi;
    std::unique_ptr<CMidiInstrumentList> m_pInstruments;
    CUndoList m_undoList;
    std::uint32_t m_nIdCounter = 0;
    std::unique_ptr<CEditTransaction> m_pTransaction;
};

// The recognition job list of a new document: the application's recognition job (one score part
// of every page of its image file, then the recognition options) or the pages chosen in the
// recognition dialog, each page's image loaded and the list's largest page size measured. Null
// when the user cancels or nothing can be recognised.
CRecogList* BuildRecognitionJobs();
// The score-part name of an image file: its file name without folder and extension.
std::string RecognitionJobName(const std::string& path);
