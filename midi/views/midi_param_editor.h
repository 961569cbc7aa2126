#pragma once
// The in-place editors of event fields (the event list's cells, the event dialog's slots): an
// edit, a drop-down list or the colour list of a channel, as the field asks. An editor never
// changes its event: a confirmed value is posted to its owner (the grid or the dialog) as
// CMidiEventListBox::kParamChanged with the field, and the owner commits it.
#include <memory>
#include <string>

#include "platform/messages.h"
#include "platform/wintypes.h"

class CFont;
class CMidiParam;
class CRect;
class CWnd;

// The editor of FIELD over CELL in PARENT with control id ID, showing the field's value; null
// for a field without an editor or when the window cannot be made.
std::unique_ptr<CWnd> MakeMidiParamEditor(CMidiParam& field, const CRect& cell, CWnd* parent, UINT id,
                                          CFont* font);
// Whether TEXT typed into FIELD's edit is a value: a whole number within the field's range, a
// time at or after the start, a system-exclusive message closed by F7.
bool MidiParamTextIsValue(const CMidiParam& field, const std::string& text);
// The editor's value into FIELD; false (the field unchanged) when it is refused.
bool TakeMidiParamEditorValue(CMidiParam& field, CWnd& editor);
// The editor shows FIELD's value again (an edit its text, a list its entry).
void ShowMidiParamValue(CMidiParam& field, CWnd& editor);
// Whether the field's allowed characters let CH through (any character when the set is empty;
// control characters always).
bool MidiParamAllows(const CMidiParam& field, unsigned ch);
// Tells the editor's owner (its owner window, else its parent) that FIELD's value is confirmed.
void PostMidiParamChanged(CWnd& editor, CMidiParam* field);
// The keys of an in-place drop-down list: Enter confirms, Escape shows the event's value again;
// true when the key was taken.
bool HandleMidiParamComboKey(CWnd& combo, CMidiParam& field, const MSG& msg);
// A drop-down list's changed selection confirms the entry; true for that notification.
bool HandleMidiParamComboNotify(CWnd& combo, CMidiParam& field, UINT message, WPARAM wParam);
