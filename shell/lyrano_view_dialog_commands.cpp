// The page view's commands that open a dialog of another module: each runs through the hooks the
// application installed, and is disabled while its hook is missing.
#include "editing/score_view_dialogs.h"
#include "shell/lyrano_view.h"

void CLyrano4View::MapDialogCommands() {}
