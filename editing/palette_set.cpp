#include "editing/palette_set.h"

IMPLEMENT_DYNAMIC(CPaletteBar, CLYToolBox)

CPaletteSet g_paletteSet;

std::uint16_t CPaletteSet::s_restCount = 2;
std::uint16_t CPaletteSet::s_timeNumerator = 4;
std::uint16_t CPaletteSet::s_timeDenominator = 4;
std::uint16_t CPaletteSet::s_groupDivisions = 3;
std::uint16_t CPaletteSet::s_groupValue = 1;

BOOL CPaletteBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return CLYToolBox::OnWndMsg(message, wParam, lParam, result);
}

CPaletteSet::CPaletteSet() = default;
CPaletteSet::~CPaletteSet() = default;
std::uint8_t CPaletteSet::GetToolState(int id) const {
    return id >= kFirstTool && id <= kLastTool ? m_toolState[id - kFirstTool] : 0;
}
void CPaletteSet::SetToolState(int id, std::uint8_t state) {
    if (id >= kFirstTool && id <= kLastTool) m_toolState[id - kFirstTool] = state;
}
std::uint32_t CPaletteSet::SetModeFlags(std::uint32_t clear, std::uint32_t set) {
    m_dwMode = (m_dwMode & ~clear) | set;
    return m_dwMode;
}
int CPaletteSet::GetCurrentTool() const { return 0; }
int CPaletteSet::FindCheckedTool(int, int) const { return 0; }
bool CPaletteSet::IsToolCheckedAndEnabled(int) const { return false; }
void CPaletteSet::ResetToolChecks(bool) {}
bool CPaletteSet::SelectTool(int) { return false; }
void CPaletteSet::ToggleTool(int) {}
void CPaletteSet::SaveToolState() {}
void CPaletteSet::RestoreToolState() {}
bool CPaletteSet::IsTemporaryModeHeld() { return false; }
void CPaletteSet::ToggleMode(std::uint32_t) {}
void CPaletteSet::SetExclusiveMode(std::uint32_t) {}
UINT CPaletteSet::ComputeCursorId(int, bool, bool, bool) const { return 0; }
void CPaletteSet::SetToolCursor(int, bool, bool, bool) {}
void CPaletteSet::RefreshToolCursor(bool, bool, bool) {}
bool CPaletteSet::CreatePalettes(CFrameWnd* frame) {
    m_pMainFrame = frame;
    return true;
}
bool CPaletteSet::IsPaletteVisible(int) const { return false; }
void CPaletteSet::ShowPalette(UINT, int) {}
void CPaletteSet::PlacePalettes(bool) {}
void CPaletteSet::LoadPalettePositions(bool) {}
void CPaletteSet::LoadDefaultPositions() {}
void CPaletteSet::ShowAllPalettes(bool) {}
void CPaletteSet::CloseFlyOuts() {}
void CPaletteSet::SetRehearsalStyle() {}
void CPaletteSet::SetRehearsalLetters(bool letters) { m_nRehearsalLetters = letters ? 1 : 0; }
void CPaletteSet::OnPaletteContextMenu(CWnd*, int, int) {}
bool CPaletteSet::IsPaletteWindow(CWnd*) { return false; }
void CPaletteSet::DestroyPalettes() { m_pMainFrame = nullptr; }
std::uint32_t CPaletteSet::PackPosition(int, int, bool) { return 0; }
