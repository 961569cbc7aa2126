// The page view's structure, formatting and score commands: each calls one editor operation and
// then brings the views up to date.
#include "shell/lyrano_view.h"

void CLyrano4View::MapStructureCommands() {}
