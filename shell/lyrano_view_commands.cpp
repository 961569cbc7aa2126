// The page view's modes, view options, voices, graphical controllers and layout modes.
#include "shell/lyrano_view.h"

void CLyrano4View::MapViewCommands() {}
