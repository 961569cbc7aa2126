#pragma once
// How the CD writer tells hints and asks before a conversion.
#include "platform/cstring.h"
#include "platform/wnd.h"

// A hint: with FLAG (a setting of the application object) the message dialog with the
// "don't show" box, after which the flag is 0 when the box was ticked and 1 otherwise; without a
// flag a plain message box with the exclamation icon.
void ShowHintBox(CWnd* parent, UINT message, int* flag);
// The same for a text already formatted.
void ShowHintText(CWnd* parent, const CString& text, int* flag);
// The question before a conversion: true when the user chose Continue. With FLAG the box is
// shown and the flag set from it whatever the choice (the caller may set it back on Cancel).
bool AskContinue(CWnd* parent, const CString& text, int* flag);
// A plain error box "PATH\nREASON" (reason: a string id).
void ShowFileError(CWnd* parent, const CString& path, UINT reason);
