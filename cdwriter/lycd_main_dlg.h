#pragma once
// The CD writer's main window (layout 102): the track list, the drive, burn and disc groups,
// and the status line. It holds the host's score paths while it runs.
//
// The list's rows own their track records. Files are added through AddFile (scores and MIDI
// files are rendered to WAVE first), the drive and the disc are read from the burner, and the
// burner's events end a burn or an erase.
#include <functional>
#include <memory>
#include <vector>

#include "cdwriter/lycd_track_list.h"
#include "platform/cdkit/nct_audio_burner.h"
#include "platform/cdkit/nct_audio_file.h"
#include "platform/cdkit/nct_audio_information.h"
#include "platform/dialog.h"
#include "platform/dynlib.h"

class CLYCDTrack;

// int Midi2Wave(const char* midi, const char* wave, const char* source): 0 written; 1, 2 the
// MIDI file could not be read; 3 the conversion failed; 4, 5 the WAVE file could not be
// written; 6 stopped.
using Midi2WaveProc = int (*)(const char* midiPath, const char* wavePath, const char* sourcePath);

// Tests give the dialog a burner of their own (CFakeBurner) through this; empty: libburn's.
// The plug-in's own hook (see SynthStackOverride).
using BurnerFactory = std::function<std::unique_ptr<CNCTAudioBurner>()>;
BurnerFactory& BurnerFactoryOverride();

class CLYCDMainDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 102;
    static constexpr UINT kIcon = 128;
    enum : int {
        kTrackList = 1001,
        kAddFiles = 1004,
        kAddFolder = 1005,
        kProperties = 1014,
        kMoveUp = 1015,
        kMoveDown = 1016,
        kRemove = 1017,
        kWithSubfolders = 1018,
        kBurnNew = 1021,
        kErase = 1022,
        kRemoveAll = 1023,
        kSortByPath = 1024,
        kDriveList = 1026,
        kDriveType = 1027,
        kReadMaxSpeed = 1028,
        kBufferSize = 1029,
        kEject = 1030,
        kBurnFinalize = 1031,
        kTestBurn = 1032,
        kBurnProof = 1034,
        kSpeedSelect = 1035,
        kDiscType = 1036,
        kDiscStatus = 1037,
        kUsedSpace = 1038,
        kEstimatedSpace = 1039,
        kRefresh = 1040,
        kBurnMethodList = 1042,
        kInfo = 1049,
        kBreak = 1050,
        kProgressBar = 1051,
        kPercent = 1052,
        kSpeed = 1055,
        kQuickErase = 1056,
    };
    enum : int { kIdle = 0, kScanning = 1, kBurning = 2, kErasing = 3 };

    explicit CLYCDMainDlg(CWnd* parent);
    ~CLYCDMainDlg() override;
    // The host's null-terminated array of score paths (or null); read while the dialog runs.
    void SetPaths(const char* const* hostPaths) { paths = hostPaths; }

    const char* const* paths = nullptr;
    CLYCDTrackList trackList;
    CNCTAudioFile audioFile;
    CNCTAudioInformation audioInfo;
    std::unique_ptr<CNCTAudioBurner> burner;
    int sortDescending = 0;
    HMODULE m2wLibrary = nullptr;
    Midi2WaveProc midi2Wave = nullptr;
    int burnerUsable = 1;
    int state = kIdle;
    int driveHintShown = 0;
    int stopRequested = 0;
    int progress = -1;
    int withSubfolders = 1;
    int driveIndex = -1;
    short speed = 0;
    long burnMethod = 0;
    int burnMethodIndex = -1;
    int burnProof = 0, testBurn = 0, finalize = 0, quickErase = 1;
    CString readMaxSpeedText, bufferSizeText, driveTypeText, usedSpaceText, estimatedSpaceText, discTypeText,
        statusText, infoText, speedText;

    // The state's enabling rules, then an empty status line.
    void UpdateControls();
    void SetProgress();
    // Handles the waiting messages; a quitting application breaks the running work.
    void PumpMessages();
    void OnBreak();

    // The track list.
    void InitTrackList();
    int TrackCount() const;
    CLYCDTrack* Track(int row) const;
    void SetRow(int row, CLYCDTrack* track);
    void Renumber();
    std::vector<int> GetSelectionFlags() const;
    void RemoveTrack(int row);
    void RemoveAllTracks();
    bool CanMoveUp() const;
    bool CanMoveDown() const;
    void OnMoveUp();
    void OnMoveDown();
    void OnRemove();
    void OnRemoveAll();
    void OnSortByPath();
    void OnProperties();

    // Adding files.
    int AddFile(const CString& path, bool report);
    int AddFolder(const CString& folder, bool recurse, int depth);
    bool IsOnList(const CString& path) const;
    CString AskWaveFileName(const CString& folder, const CString& title, const CString& source);
    // Writes the score as a temporary MIDI file through the host (MIDI: its name, "" when none
    // could be made).
    int ExportScoreToMidi(const CString& scorePath, CString& midiPath);
    int ConvertMidiToWave(const CString& midi, const CString& wave, const CString& source);
    void OnAddFiles();
    void OnAddFolder();
    // Adds the host's scores (timer 1, soon after the window opened).
    void AddHostPaths();
    // Loads the converter when the synth is there (at start-up).
    void LoadConverter();

    // Drive, disc, burning and erasing.
    void FillDriveList();
    void OnDriveChanged();
    int SelectDrive();
    void ShowDriveInfo();
    void RefreshDiscInfo();
    void InitBurnMethodList();
    void SelectBurnMethodEntry();
    void OnBurnMethodChanged();
    void OnSpeedSelect();
    void StartBurn();
    void OnUpdateTracks();
    void OnErase();
    void OnEject();
    void OnBurnerProgress(short percent);
    void OnBurnerError(long code);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Enable(int id, bool on);
    void SwapRows(int a, int b);
    int AddFolderOnce(const CString& folder, bool recurse, int depth, std::vector<std::string>& seen);
    // The last event handled: a repeat of all three is skipped.
    long lastOperation_ = -1, lastPhase_ = -1;
    std::vector<std::string> scanned_;
};

// PATH split into its folder, its title and its extension (each empty when absent).
void SplitPath(const CString& path, CString& folder, CString& title, CString& ext);
// A new empty file "LY_..." in the temporary folder, "" when none could be made.
CString MakeTempFileName();
// "%.1f MB" of BYTES.
CString MegabyteText(long bytes);
