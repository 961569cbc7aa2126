// Click modes of the editor: selection by band, spanning symbols completed at the release,
// taking the tool from a symbol, voice changes, paste at a click, hidden symbols.
#include "editing/score_editor.h"
