// Editing actions of the tools: chords, heads and rests put into the score, changed and removed.
#include "editing/score_editor.h"
