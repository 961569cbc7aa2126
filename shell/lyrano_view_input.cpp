// The page view's mouse and keyboard: ruler presses, the hand tool, the context menu, the
// temporary nudge on Shift, the view's keys, mirrored scrolling of the two panes, and the rest
// handed to the score editor.
#include "shell/lyrano_view.h"
