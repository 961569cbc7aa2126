#include "shell/task_dlg.h"

void CloseTaskWindow() {}
