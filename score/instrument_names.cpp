/*
 * Turns a value and a list number into a display name, taken from the string table, from the
 * editable custom names or built as a numbered fallback. FormatInstrumentName is the centre:
 * saving, resetting and the plain getter all go through it. The custom names live in one lazily
 * filled static that the setters, the reset and the load change. A successful save or load also
 * stores its path in the program settings, where start-up looks for it.
 */
#include "score/instrument_names.h"

#include <array>
#include <cstdio>
#include <iterator>

#include "operations/properties.h"
#include "platform/private_profile.h"
#include "platform/stringtable.h"

namespace {

// The texts of a list have consecutive string ids, one for each value from firstValue to
// lastValue, both ends included. The drum row 35 to 81 thus covers 47 ids, 22301 to 22347.
struct NameRange {
    unsigned firstString;  // 0: the list has no texts
    unsigned firstValue;
    unsigned lastValue;
};

constexpr unsigned kGeneralMidi = 22001;
constexpr unsigned kMt32 = 22129;
constexpr unsigned kDrums = 22301;

// The row index is the list number, so lists without texts keep a row of zeros and the numbers
// after them stay in place.
constexpr NameRange kLists[] = {
    {kGeneralMidi, 0, 127},  // General MIDI
    {kMt32, 0, 127},         // MT32
    {kGeneralMidi, 0, 127},  // Roland GS
    {kGeneralMidi, 0, 127},  // Yamaha XG
    {0, 0, 0},               // numeric
    {0, 0, 0},               // custom
    {0, 0, 0},               // no drums
    {kDrums, 35, 81},        // General MIDI drums
    {kDrums, 35, 81},        // Roland GS drums
    {kDrums, 35, 81},        // Yamaha XG drums
    {0, 0, 0},               // numeric
    {0, 0, 0},               // custom drums
};

constexpr int kCustomList = 5;
constexpr int kCustomDrumList = 11;
constexpr unsigned kCustomNames = 128;
constexpr unsigned kFirstTitle = 20756;
constexpr const char* kInstrumentSection = "InstrumentNames";
constexpr const char* kDrumSection = "DrumNames";

struct CustomNames {
    std::array<std::string, kCustomNames> instruments, drums;
    bool set = false;
};

CustomNames& Custom() {
    static CustomNames names;
    if (!names.set) {
        // The flag is set before the reset because ResetCustomNames calls Custom again; set
        // afterwards, the two would call each other without end.
        names.set = true;
        ResetCustomNames();
    }
    return names;
}

}  // namespace

void ResetCustomNames() {
    CustomNames& names = Custom();
    for (unsigned n = 0; n < kCustomNames; ++n) {
        names.instruments[n] = FormatInstrumentName(n, 0);
        names.drums[n] = FormatInstrumentName(n, 7);
    }
}

void SetCustomInstrumentName(unsigned n, const std::string& name) {
    if (n < kCustomNames) Custom().instruments[n] = name;
}

void SetCustomDrumName(unsigned n, const std::string& name) {
    if (n < kCustomNames) Custom().drums[n] = name;
}

std::string GetInstrumentListName(unsigned n, int list) { return FormatInstrumentName(n, list); }

std::string GetInstrumentListTitle(int list) {
    if (list < 0 || list >= int(std::size(kLists))) return {};
    return ly::LoadStringById(kFirstTitle + unsigned(list)).value_or("");
}

std::string FormatInstrumentName(unsigned n, int list) {
    if (list == kCustomList && n < kCustomNames) return Custom().instruments[n];
    if (list == kCustomDrumList && n < kCustomNames) return Custom().drums[n];
    if (list >= 0 && list < int(std::size(kLists))) {
        const NameRange& row = kLists[list];
        if (row.firstString != 0 && n >= row.firstValue && n <= row.lastValue) {
            // Drum value 36 in list 7 loads string 22301 + 36 - 35 = 22302. An empty or absent
            // text falls through to the numbered form.
            std::string text = ly::LoadStringById(row.firstString + n - row.firstValue).value_or("");
            if (!text.empty()) return text;
        }
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, " - %u - ", n + 1);
    return buf;
}

bool SaveCustomInstrumentNames(int instrumentList, int drumList, const std::string& path) {
    if (path.empty()) return false;
    ly::PrivateProfileFile file;
    for (unsigned n = 0; n < kCustomNames; ++n) {
        const std::string key = std::to_string(n);
        // The names are written as they would be shown, so numbered fallbacks go into the file
        // too: drum value 0 of list 7 is handed over as " - 1 - ".
        file.Write(kInstrumentSection, key, FormatInstrumentName(n, instrumentList));
        file.Write(kDrumSection, key, GetInstrumentListName(n, drumList));
    }
    if (!file.Save(path)) return false;
    if (IPropertiesOwner* settings = ly::GetWritableProgramSettings())
        settings->SetSettingString(kCustomNamesFileSetting, path);
    return true;
}

bool LoadCustomInstrumentNames(const std::string& path) {
    ly::PrivateProfileFile file;
    if (path.empty() || !file.Load(path)) return false;
    CustomNames& names = Custom();
    for (unsigned n = 0; n < kCustomNames; ++n) {
        const std::string key = std::to_string(n);
        names.instruments[n] = file.Read(kInstrumentSection, key).value_or("");
        names.drums[n] = file.Read(kDrumSection, key).value_or("");
    }
    if (IPropertiesOwner* settings = ly::GetWritableProgramSettings())
        settings->SetSettingString(kCustomNamesFileSetting, path);
    return true;
}

void LoadStartupCustomNames() {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    const CPropertySet* set = settings ? settings->GetSettingSet() : nullptr;
    // A missing setting gives an empty path, which the load refuses, so this case ends in the
    // reset like an unreadable file.
    const std::string path =
        set && set->Find(kCustomNamesFileSetting) ? settings->GetSettingString(kCustomNamesFileSetting) : "";
    if (!LoadCustomInstrumentNames(path)) ResetCustomNames();
}
