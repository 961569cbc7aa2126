#include "shell/lyrano_app.h"

void CLyrano4App::BuildProgramPreferences() {}

void CLyrano4App::RegisterProgramSettings() {}
