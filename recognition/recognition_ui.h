#pragma once
// How the recognition engine reaches the user: it never touches a window itself. The program
// installs an implementation that asks on the user-interface thread; without one nothing is
// shown (the failure still fails the page). Tests install one that records what was asked.
#include <string>

#include "platform/interaction.h"
#include "platform/services.h"
#include "platform/wintypes.h"

namespace ly {

class IRecognitionUi {
public:
    virtual ~IRecognitionUi() = default;
    // An error box of the engine: the texts are string-table ids (caption 0: none), STYLE the
    // MB_ flags.
    virtual void NotifyError(UINT textId, UINT captionId, UINT style) = 0;
    // A box whose text the engine made (a string-table text with its numbers filled in).
    virtual void NotifyText(const std::string& text, UINT captionId, UINT style) = 0;
    // A box whose answer the engine needs (IDOK, IDCANCEL, ...); the caller waits for it.
    virtual int AskText(const std::string& text, UINT captionId, UINT style) { return IDOK; }
    // The resolution correction of page PAGE of PATH: true with the resolutions the user
    // confirmed (dots per inch), false when the user kept the page's own.
    virtual bool AskResolution(const std::string& path, int page, int* xDpi, int* yDpi) { return false; }
};

struct RecognitionUiService {
    using Value = IRecognitionUi*;
};

// Hands the box to the installed interface, if any.
void NotifyRecognitionError(UINT textId, UINT captionId, UINT style);
void NotifyRecognitionText(const std::string& text, UINT captionId, UINT style);
// IDOK without an installed interface.
int AskRecognitionText(const std::string& text, UINT captionId, UINT style);
bool AskRecognitionResolution(const std::string& path, int page, int* xDpi, int* yDpi);

}  // namespace ly
