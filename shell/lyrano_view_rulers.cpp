// The page view's two rulers: filled by the editor, drawn in the bands, dragged with the mouse.
#include "shell/lyrano_view.h"
