#pragma once
// The clipboard, through the system's clipboard.
//
// Between OpenClipboard and CloseClipboard a window may empty the clipboard and put data on it
// (the clipboard takes the movable global block and frees it), or read what is on it (the block
// stays the clipboard's; copy what you need before CloseClipboard). CF_TEXT is text (UTF-8 in
// memory, ended by a zero byte); CF_DIB is a device-independent bitmap in one block: its
// BITMAPINFOHEADER, colour table and bits. Other programs see the text as text and the DIB
// as a picture; a DIB put by this program comes back with the same bytes.
#include "platform/globalmem.h"
#include "platform/wnd.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;

// FALSE while another window has it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Empties the clipboard; the opener becomes its owner. FALSE when not open.
BOOL EmptyClipboard();
// Puts DATA (a movable global block) on the clipboard as FORMAT; the clipboard owns it from then
// on. Null when the clipboard is not open, was not emptied since it was opened, or the block
// or format is bad.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The data of FORMAT as a block that belongs to the clipboard; null when there is none.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();
int CountClipboardFormats();
