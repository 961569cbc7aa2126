#include "dialogs/guch_label_controls.h"

#include <string>

#include "operations/properties.h"
#include "platform/controls.h"
#include "symbols/guitar_chord.h"

namespace guch {
namespace {

const char* const kLetters[] = {"C", "D", "E", "F", "G", "A", "B"};
const char* const kTonalities[] = {"", "maj", "min", "dim", "aug"};
const char* const kExtensions[] = {"", "6", "7", "9", "11", "13"};
const char* const kAugmentations[] = {"",   "(b5)", "(#5)", "(add9)", "(add13)", "-5",  "+5",    "#7",
                                      "-9", "+9",   "+11",  "#",      "b",       "sus", "(maj7)"};

std::string Text(CWnd& window, int id) {
    CString text;
    window.GetDlgItemText(id, text);
    return std::string(text);
}

int Chosen(CWnd& window, int id) {
    return static_cast<int>(window.SendDlgItemMessage(id, CB_GETCURSEL, 0, 0));
}

void Choose(CWnd& window, int id, int index) {
    window.SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void AddItem(CWnd& window, int id, const char* text) {
    window.SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

std::string ItemText(CWnd& window, int id, int index) {
    char text[64] = {};
    window.SendDlgItemMessage(id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

bool IsChecked(CWnd& window, int id) { return window.IsDlgButtonChecked(id) == BST_CHECKED; }

void ShowAccidentals(CWnd& window, std::uint8_t note, int sharp, int flat) {
    window.CheckDlgButton(sharp, (note & CGuitarChunkData::kSharp) ? BST_CHECKED : BST_UNCHECKED);
    window.CheckDlgButton(flat, (note & CGuitarChunkData::kFlat) ? BST_CHECKED : BST_UNCHECKED);
}

std::uint8_t Accidentals(CWnd& window, int sharp, int flat) {
    return static_cast<std::uint8_t>((IsChecked(window, sharp) ? CGuitarChunkData::kSharp : 0) |
                                     (IsChecked(window, flat) ? CGuitarChunkData::kFlat : 0));
}

}  // namespace

bool UsesLongForm(const CGuitarChordChunk& chord) {
    const IPropertiesOwner* settings = chord.GetSettings();
    return settings && settings->GetPreferenceBool(CGuitarChordChunk::kLongNamesSetting);
}

void FillLabelCombos(CWnd& window) {
    for (const char* letter : kLetters) AddItem(window, kRoot, letter);
    AddItem(window, kBass, "none");
    for (const char* letter : kLetters) AddItem(window, kBass, letter);
    for (const char* text : kTonalities) AddItem(window, kTonality, text);
    for (const char* text : kExtensions) AddItem(window, kExtension, text);
    for (const char* text : kAugmentations) AddItem(window, kAugmentation, text);
}

void ShowLabel(CWnd& window, const CGuitarChordChunk& chord) {
    const CGuitarChunkData& r = chord.GetRecord();
    Choose(window, kRoot, (r.root & CGuitarChunkData::kLetterMask) - 1);
    ShowAccidentals(window, r.root, kRootSharp, kRootFlat);
    Choose(window, kBass, r.bass & CGuitarChunkData::kLetterMask);
    ShowAccidentals(window, r.bass, kBassSharp, kBassFlat);
    const std::string quality(r.quality, strnlen(r.quality, sizeof r.quality));
    window.SetDlgItemText(kTonality, NormalizeChordQuality(quality, UsesLongForm(chord)).c_str());
    window.SetDlgItemText(kExtension,
                          std::string(r.extension, strnlen(r.extension, sizeof r.extension)).c_str());
    window.SetDlgItemText(kAugmentation,
                          std::string(r.alteration, strnlen(r.alteration, sizeof r.alteration)).c_str());
    window.CheckDlgButton(kLongForm, UsesLongForm(chord) ? BST_CHECKED : BST_UNCHECKED);
    RespellTonality(window, chord);
    ShowPreview(window, chord);
}

bool ReadLabel(CWnd& window, CGuitarChordChunk& chord) {
    std::uint8_t root = 0, bass = 0;
    const int rootIndex = Chosen(window, kRoot);
    if (rootIndex >= 0)
        root = static_cast<std::uint8_t>((rootIndex + 1) | Accidentals(window, kRootSharp, kRootFlat));
    const int bassIndex = Chosen(window, kBass);
    if (bassIndex > 0)
        bass = static_cast<std::uint8_t>(bassIndex | Accidentals(window, kBassSharp, kBassFlat));
    const std::string tonality = Text(window, kTonality), extension = Text(window, kExtension),
                      augmentation = Text(window, kAugmentation);
    return chord.SetChord(root, bass, tonality.c_str(), extension.c_str(), augmentation.c_str());
}

void RespellTonality(CWnd& window, const CGuitarChordChunk& chord) {
    const bool longForm = UsesLongForm(chord);
    const std::string before = Text(window, kTonality);
    const int count = static_cast<int>(window.SendDlgItemMessage(kTonality, CB_GETCOUNT, 0, 0));
    int match = -1;
    for (int i = 0; i < count; ++i) {
        const std::string item = ItemText(window, kTonality, i);
        const std::string spelled = NormalizeChordQuality(item, longForm);
        if (item == before) match = i;
        if (spelled != item) {
            window.SendDlgItemMessage(kTonality, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
            window.SendDlgItemMessage(kTonality, CB_INSERTSTRING, static_cast<WPARAM>(i),
                                      reinterpret_cast<LPARAM>(spelled.c_str()));
        }
    }
    if (match >= 0) {
        Choose(window, kTonality, match);
    } else {
        window.SetDlgItemText(kTonality, before.c_str());
    }
}

void ExcludeAccidental(CWnd& window, int box) {
    if (!IsChecked(window, box)) return;
    const int other = box == kRootSharp   ? kRootFlat
                      : box == kRootFlat  ? kRootSharp
                      : box == kBassSharp ? kBassFlat
                                          : kBassSharp;
    window.CheckDlgButton(other, BST_UNCHECKED);
}

void ApplyLongForm(CWnd& window, CGuitarChordChunk& chord, IPropertiesOwner* settings) {
    const bool longForm = IsChecked(window, kLongForm);
    if (settings) settings->SetPreferenceBool(CGuitarChordChunk::kLongNamesSetting, longForm);
    chord.SetOptionBits(kShortFormBit, longForm ? 0 : kShortFormBit);
    // The tonality in the edit follows the new spelling too.
    const std::string tonality = Text(window, kTonality);
    RespellTonality(window, chord);
    const std::string respelled = NormalizeChordQuality(tonality, UsesLongForm(chord));
    if (respelled != Text(window, kTonality)) window.SetDlgItemText(kTonality, respelled.c_str());
}

void TakeChosenText(CWnd& window, int combo) {
    const int index = Chosen(window, combo);
    if (index >= 0) window.SetDlgItemText(combo, ItemText(window, combo, index).c_str());
}

void ShowPreview(CWnd& window, const CGuitarChordChunk& chord) {
    window.SetDlgItemText(kPreview, chord.GetChordName().c_str());
}

}  // namespace guch
