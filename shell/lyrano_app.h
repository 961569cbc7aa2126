#pragma once
// The application object: start-up and end, the routing of special messages, the program
// settings it owns, the document templates and the state several commands share.
#include <cstdint>

#include "operations/properties.h"
#include "platform/winapp.h"

class CMainFrame;
class CDocTemplate;

// One-shot requests from a command to the code that acts later (m_dwAppFlags).
enum : std::uint32_t {
    APPF_FROM_RECOGNITION = 0x1,
    APPF_FROM_MIDI_CONVERSION = 0x2,
    APPF_OPEN_FILTER_PRESET = 0x4,
    APPF_SYSTEM_EDIT = 0x10,
    APPF_GOTO_MODE = 0x300,
    APPF_CD_EXPORT = 0x400,
    APPF_TWAIN_PRESENT = 0x1000,
    APPF_FROM_SCORE_STRUCTURE = 0x2000,
    APPF_AUTOSAVE_FILE = 0x10000,
    APPF_NEW_MIDI = 0x20000,
    APPF_MIDI_INPUT = 0x40000,
    APPF_CONVERT_AFTER_OPEN = 0x80000,
};

class CLyrano4App : public CWinApp, public IPropertiesOwner {
public:
    CLyrano4App();
    BOOL InitInstance() override;
    int ExitInstance() override;
    CMainFrame* MainFrame() const;

    // The Program Preferences set, then the program settings, with their defaults; each
    // persistent item reads its stored value when it is registered.
    void BuildProgramPreferences();
    void RegisterProgramSettings();
    // Creates and adds the six document templates in their order; FALSE when one could not be
    // made.
    BOOL CreateDocTemplates();

    std::uint32_t m_dwAppFlags = 0;
    CDocTemplate* m_pScoreTemplate = nullptr;
    CDocTemplate* m_pOverviewTemplate = nullptr;
    CDocTemplate* m_pPianoRollTemplate = nullptr;
    CDocTemplate* m_pEventListTemplate = nullptr;
    CDocTemplate* m_pKaraokeTemplate = nullptr;
    CDocTemplate* m_pImageTemplate = nullptr;
};
