#pragma once
// The chord label controls that the Guitar Chord dialog and the chord editor's Label page share:
// root and bass with their sharp and flat boxes, tonality, extension and augmentation, the long
// tonality box and the name preview.
#include <cstdint>

#include "platform/wnd.h"

class CGuitarChordChunk;
class IPropertiesOwner;

namespace guch {

constexpr int kRoot = 1136;
constexpr int kBass = 1137;
constexpr int kTonality = 1138;
constexpr int kExtension = 1139;
constexpr int kAugmentation = 1140;
constexpr int kRootSharp = 1040;
constexpr int kRootFlat = 1041;
constexpr int kBassSharp = 1042;
constexpr int kBassFlat = 1043;
constexpr int kLongForm = 1044;
constexpr int kPreview = 1152;
// Bit of the chord's option word that asks for the short tonality form.
constexpr std::int32_t kShortFormBit = 0x10;

// Fills the combos with their items (once, when the window opens).
void FillLabelCombos(CWnd& window);
// The controls show CHORD's label; the tonality items are spelled in the chord's form.
void ShowLabel(CWnd& window, const CGuitarChordChunk& chord);
// The controls read into CHORD; true when its label changed.
bool ReadLabel(CWnd& window, CGuitarChordChunk& chord);
// Every tonality item spelled in the chord's form; the item that matched the edit is chosen again.
void RespellTonality(CWnd& window, const CGuitarChordChunk& chord);
// A sharp box checked clears its flat box and the other way round.
void ExcludeAccidental(CWnd& window, int box);
// "Long Tonality Form" clicked: the chord's long-names setting follows the box (in SETTINGS when
// given), its option bit the opposite; the items are re-spelled.
void ApplyLongForm(CWnd& window, CGuitarChordChunk& chord, IPropertiesOwner* settings);
// The combo's chosen item's text goes into its edit (tonality, extension, augmentation).
void TakeChosenText(CWnd& window, int combo);
void ShowPreview(CWnd& window, const CGuitarChordChunk& chord);
// Whether the chord's names use the long tonality form.
bool UsesLongForm(const CGuitarChordChunk& chord);

}  // namespace guch
