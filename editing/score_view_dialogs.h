#pragma once
// The dialogs the score view opens that live in their own modules: transposition, the system
// manager, part linking, staff spacing, text styles, the guitar-chord library and editor, the
// document preferences, the page-image associations, the image information, bracketing, the
// drum set and the automatic drum track. The application installs
// what it has; a hook left empty disables its command.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services.h"
#include "score/part_images.h"

class CDrumTrackList;
class CEditTransaction;
struct CGuitarChunkData;
class CPart;
class CScore;
class CScoreEditor;
class CScoreSelection;
class CWnd;
class IPropertiesOwner;
struct ScoreDrumSet;
class StaffBracketList;

namespace ly {

// What the Transpose sheet chose.
struct TransposeChoice {
    // 0 clef, 1 key, 2 change pitch.
    int type = 0;
    // The new clef (1..9) of a clef change.
    int interval = 0;
    int octaves = 0;
    int semitones = 0;
    int direction = 0;
    int oldTargetKey = 0;
    int newTargetKey = 0;
    // 0 whole score, 1 the selection, 2 bars from .. to (1-based).
    int range = 0;
    int from = 1;
    int to = 1;
    // 1-based staff; 0 every staff.
    int staff = 0;
    // "Ask for New Chord Symbol".
    bool option = false;
    // 1-based voice; 0 every voice.
    int voice = 0;
    bool enharmonic = false;
    bool adjustStems = false;
    bool transposeSymbols = true;
    bool moveRests = false;
    // 0 "Keep Line-Space", 1 "Link Accidentals to Key".
    int strategy = 1;
    // The clef in force where the transposition starts (1..9).
    int startingClef = 1;
};

// One transposition over a selection.
class ITransposer {
public:
    virtual ~ITransposer() = default;
    // TYPE 0 with (interval, octaves), 1 with (key difference, direction), 2 with (semitones,
    // direction); false when it did not run.
    virtual bool Run(int type, int first, int second, bool option) = 0;
    virtual bool Failed() const = 0;
};

// The system manager's dialog: modal on the editor; Yes (6) asks for a new document built from
// the chosen systems.
class ISystemManagerDialog {
public:
    virtual ~ISystemManagerDialog() = default;
    virtual int DoModal() = 0;
    virtual void BuildNewDocument(CScore& score, CEditTransaction& transaction, CPart* part) = 0;
};

struct ScoreViewDialogs {
    // The Transpose sheet (settings loaded, pages filled); true on OK.
    std::function<bool(CScoreEditor& editor, CScoreSelection* selection, bool hasSelection,
                       TransposeChoice& choice)>
        transposeSheet;
    std::function<void(const TransposeChoice& choice)> saveTransposeSettings;
    std::function<std::unique_ptr<ITransposer>(CScoreEditor& editor, CScoreSelection* selection, CPart* part,
                                               const TransposeChoice& choice)>
        makeTransposer;
    std::function<std::unique_ptr<ISystemManagerDialog>(CScoreEditor& editor)> systemManager;
    // Modal on the editor; the dialog's answer.
    std::function<int(CScoreEditor& editor)> partLinking;
    std::function<int(CScoreEditor& editor)> staffSpacing;
    // The text styles of SCORE edited as one step of TRANSACTION.
    std::function<void(CScore& score, CEditTransaction& transaction)> textStyles;
    // The guitar-chord library with the document's settings.
    std::function<void(IPropertiesOwner& documentSettings)> guitarChordLibrary;
    // The preferences dialog on SETTINGS; its answer.
    std::function<int(IPropertiesOwner& settings, CWnd* parent)> editPreferences;
    // The associations edited from the score's current ones (PARTS parts); true on OK.
    std::function<bool(std::vector<PageImageEntry>& associations, int parts)> associateImages;
    // The information of page PAGE of the image file PATH.
    std::function<void(const std::string& path, int page)> showImageInfo;
    // The editor's own dialogs: each edits what it is given and answers true on OK.
    std::function<bool(StaffBracketList& groups)> bracketing;
    std::function<bool(ScoreDrumSet& drums)> drumSet;
    // The drum track of SCORE and the part that plays it.
    std::function<bool(CScore& score, CDrumTrackList& drums, CPart*& part)> autoDrumTrack;
    std::function<bool(CGuitarChunkData& chord)> guitarChord;
};

struct ScoreViewDialogsService {
    using Value = std::shared_ptr<const ScoreViewDialogs>;
};

inline std::shared_ptr<const ScoreViewDialogs> GetScoreViewDialogs() {
    return GetService<ScoreViewDialogsService>();
}

}  // namespace ly
