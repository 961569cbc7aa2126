#pragma once
// The font dialog of the text dialogs: screen fonts, TrueType only, with effects (colour,
// underline, strike-out), starting from FONT and COLOUR; both change only on OK.
#include "platform/gdi.h"

class CWnd;

bool ChooseTextFont(CWnd* owner, LOGFONT& font, COLORREF& colour);
