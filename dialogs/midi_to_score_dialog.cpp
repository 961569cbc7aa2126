#include "dialogs/midi_to_score_dialog.h"

CMidi2ScoreDialog::CMidi2ScoreDialog(CMidi* midi, CWnd* parent) : CDialog(kTemplate, parent), m_pMidi(midi) {}

std::int32_t CMidi2ScoreDialog::GridTicks(int) const { return 3; }
