// The rulers' markers for the current page, line and staff rows, and the layout adjustments a
// released marker asks for.
#include "editing/score_editor.h"
