#pragma once
// The page view's staff-list dialogs as the application installs them: Edit > System Manager,
// Part Linking and Staff Spacing on the view's score editor.
#include <functional>
#include <memory>
#include <string>

#include "editing/score_view_dialogs.h"

class CScoreEditor;
class VoiceTable;

namespace ly {

// The instrument templates dialog on a copy of a score's voice table (with the name chosen when
// asked for one); true on OK.
using InstrumentTemplatesRun = std::function<bool(VoiceTable& voices, std::string* chosen)>;

// The System Manager on EDITOR; TEMPLATES (may be empty) runs the instrument templates dialog.
std::unique_ptr<ISystemManagerDialog> MakeSystemManager(CScoreEditor& editor,
                                                        InstrumentTemplatesRun templates);
// "Re-link parts" and "Spacing" on EDITOR, modal; their answer.
int RunPartLinking(CScoreEditor& editor);
int RunStaffSpacing(CScoreEditor& editor);

}  // namespace ly
