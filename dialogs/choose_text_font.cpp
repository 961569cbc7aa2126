/*
 * Runs the platform's font dialog on a local copy of the font, so Cancel or a failure returns
 * false with the caller's values untouched.
 */
#include "dialogs/choose_text_font.h"

#include "platform/commdlg.h"
#include "platform/wnd.h"

bool ChooseTextFont(CWnd* owner, LOGFONT& font, COLORREF& colour) {
    LOGFONT chosen = font;
    CHOOSEFONT choice;
    choice.hwndOwner = owner ? owner->m_hWnd : nullptr;
    choice.lpLogFont = &chosen;
    choice.Flags = CF_SCREENFONTS | CF_TTONLY | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    choice.rgbColors = colour;
    if (!ChooseFont(&choice)) return false;
    font = chosen;
    colour = choice.rgbColors;
    return true;
}
