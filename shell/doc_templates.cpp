#include "shell/lyrano_app.h"

BOOL CLyrano4App::CreateDocTemplates() { return TRUE; }
