#pragma once
// The palettes of notation tools and the editing state they hold: the state byte of every
// tool, the edit-mode word that says what a click in a score view does, the tool cursor, the
// tool state kept for temporary modes, three tools' custom values and where the palettes stand.
// There is one, process-wide (g_paletteSet).
#include <array>
#include <cstdint>

#include "editing/tool_box.h"
#include "platform/dynlib.h"
#include "score/guitar_chord_data.h"

// A palette: a floating tool box.
class CPaletteBar : public CLYToolBox {
    DECLARE_DYNAMIC(CPaletteBar)
public:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// Tool ids and their ranges.
inline constexpr int kFirstTool = 16400;
inline constexpr int kLastTool = 16567;
inline constexpr int kToolCount = kLastTool - kFirstTool + 1;
inline constexpr int kLastToolCommand = 16568;
inline constexpr UINT kFirstPaletteId = 16384;  // palette control ids 16384-16390
inline constexpr int kPaletteCount = 7;

// Bits of a tool's state byte.
enum : std::uint8_t {
    TOOL_PALETTE = 0x80,
    TOOL_ENABLED = 0x40,
    TOOL_CHECKED = 0x20,
    TOOL_PALETTE_INDEX = 0x1F,
};

// Bits of the edit-mode word.
enum : std::uint32_t {
    MODE_REVERSED_STEM = 0x1,
    MODE_STEM_DOWN_CURSOR = 0x2,
    MODE_ARROW_FALLBACK = 0x4,
    MODE_TEMPORARY_NUDGE = 0x8,
    MODE_INSERT = 0x10,
    MODE_DELETE_BY_GROUP = 0x40,
    MODE_SELECT = 0x100,
    MODE_SELECT_OTHER = 0x200,
    MODE_VOICE = 0x400,
    MODE_ZOOM = 0x800,
    MODE_PASTE = 0x1000,
    MODE_PASTE_REPLACE = 0x2000,
    MODE_RESTORING = 0x4000,
    MODE_NUDGE = 0x8000,
    MODE_HIDDEN_SYMBOLS = 0x10000,
    MODE_PROPERTIES = 0x100000,
    MODE_HAND = 0x200000,
    MODE_AUTO_SPACING = 0x400000,
    MODE_AUTO_BEAMING = 0x800000,
    MODE_EXCLUSIVE = 0x30BF58,
};

class CPaletteSet {
public:
    CPaletteSet();
    ~CPaletteSet();
    CPaletteSet(const CPaletteSet&) = delete;
    CPaletteSet& operator=(const CPaletteSet&) = delete;

    // ---- tool state
    std::uint8_t GetToolState(int id) const;
    void SetToolState(int id, std::uint8_t state);
    std::uint32_t SetModeFlags(std::uint32_t clear, std::uint32_t set);
    std::uint32_t GetModeFlags() const { return m_dwMode; }
    int GetCurrentTool() const;
    int FindCheckedTool(int low, int high) const;
    bool IsToolCheckedAndEnabled(int id) const;
    void ResetToolChecks(bool force);
    // Checks or unchecks a tool with its rules; false for an id that is no tool.
    bool SelectTool(int id);
    void ToggleTool(int id);
    void SaveToolState();
    void RestoreToolState();
    bool IsTemporaryModeHeld();
    // Select, Zoom and Nudge: switches the mode on (keeping the exclusive bits) or back off.
    void ToggleMode(std::uint32_t mode);
    // Chooses the exclusive mode MODE (Insert, Delete by Group, Paste, Properties, Hand...).
    void SetExclusiveMode(std::uint32_t mode);
    // Shift went down over a view: keeps the tool state, unchecks every tool and nudges until
    // IsTemporaryModeHeld sees Shift up. Nothing while a temporary nudge is on.
    void StartTemporaryNudge();

    // ---- cursor
    // The id of the cursor for TOOL in the current mode; 0 for the arrow.
    UINT ComputeCursorId(int tool, bool controllerActive, bool controllerPressed, bool handPressed) const;
    void SetToolCursor(int tool, bool controllerActive, bool controllerPressed, bool handPressed);
    void RefreshToolCursor(bool controllerActive = false, bool controllerPressed = false,
                           bool handPressed = false);
    HCURSOR GetCursor() const { return m_hCursor; }
    UINT GetCursorId() const { return m_nCursorId; }
    // The cursor set the tool cursors come from (null: the arrow stands for them).
    void SetCursorLibrary(HMODULE library) { m_hCursorLib = library; }

    // ---- palettes
    // Creates the seven palettes and their fly-outs in FRAME; false when a window failed.
    bool CreatePalettes(CFrameWnd* frame);
    CPaletteBar& Palette(int index) { return m_palettes[index]; }
    bool IsPaletteVisible(int index) const;
    void ShowPalette(UINT paletteId, int tool);
    void PlacePalettes(bool store);
    // Defaults from resource 299 (relative to the work area), then setting 63513 unless SAVE;
    // with SAVE the position words are written to setting 63513.
    void LoadPalettePositions(bool save);
    void LoadDefaultPositions();
    void ShowAllPalettes(bool show);
    // While the program prints from its command line and ends, the palettes are hidden: none
    // shows and nothing of their places or visibility is stored.
    void SuppressPalettes(bool suppress);
    void CloseFlyOuts();
    void SetRehearsalStyle();
    void SetRehearsalLetters(bool letters);
    void OnPaletteContextMenu(CWnd* window, int x, int y);
    static bool IsPaletteWindow(CWnd* window);
    // Forgets the palette to open next to.
    void ForgetLastShown() { m_nOpenNextTo = 0; }
    // Destroys the palette windows (the main frame is going).
    void DestroyPalettes();

    // Packs a screen position and visibility into a position word (each coordinate 0-4095).
    static std::uint32_t PackPosition(int x, int y, bool visible);
    // The top-left corner of a palette frame FRAME moved into the work area AREA.
    static CPoint ClampToWorkArea(const CRect& frame, const CRect& area);

    // ---- custom tool values
    static std::uint16_t s_restCount;
    static std::uint16_t s_timeNumerator;
    static std::uint16_t s_timeDenominator;
    static std::uint16_t s_groupDivisions;
    static std::uint16_t s_groupValue;
    // The chord the guitar-chord tool inserts.
    static CGuitarChunkData s_currentChord;

    std::array<CPaletteBar, kPaletteCount> m_palettes;
    CLYToolBoxBtn* m_pRehearsalParent = nullptr;
    std::array<CLYToolBoxBtn*, 10> m_rehearsalButtons{};
    std::uint32_t m_dwMode = MODE_INSERT;
    std::array<std::uint32_t, kPaletteCount> m_positions{};
    HCURSOR m_hCursor = nullptr;
    HMODULE m_hCursorLib = nullptr;
    CFrameWnd* m_pMainFrame = nullptr;
    UINT m_nCursorId = 0;
    int m_nRehearsalLetters = 0;
    // Also the mode the Select, Zoom and Nudge toggles go back to.
    struct SavedToolState {
        std::uint32_t mode = 0;
        int tool = 0;
        int beamTool = 0;
        int dotTool = 0;
        bool graceNote = false;
        bool parenthesis = false;
    } m_saved;
    int m_nLastNoteOrRest = 16403;
    UINT m_nOpenNextTo = 0;
    bool m_bSuppressed = false;

private:
    // Step 5 of SelectTool: which beam tools and Grace Note may be chosen now.
    void ApplyEnablingRules();
    // Every tool button of every palette shows its tool's checked and enabled state.
    void UpdateToolButtons();
    // The option dialog of a tool that has one; OK stores its values.
    void OpenToolOptions(int id);
    // The window of palette INDEX's floating frame (the palette itself while docked).
    CWnd* PaletteFrame(int index);

    std::array<std::uint8_t, kToolCount> m_toolState{};
    int m_nTool = 0;
    bool m_bContextMenuOpen = false;
};

extern CPaletteSet g_paletteSet;
