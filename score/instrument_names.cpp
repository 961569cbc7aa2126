#include "score/instrument_names.h"

#include <array>
#include <cstdio>
#include <iterator>

#include "platform/stringtable.h"

namespace {

struct NameRange {
    unsigned firstString;  // 0: the list has no texts
    unsigned firstValue;
    unsigned lastValue;
};

constexpr unsigned kGeneralMidi = 22001;
constexpr unsigned kMt32 = 22129;
constexpr unsigned kDrums = 22301;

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

struct CustomNames {
    std::array<std::string, kCustomNames> instruments, drums;
    bool set = false;
};

CustomNames& Custom() {
    static CustomNames names;
    if (!names.set) {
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

std::string GetInstrumentListName(unsigned n, int list) {
    if (list == kCustomDrumList && n < kCustomNames) return Custom().drums[n];
    return FormatInstrumentName(n, list);
}

std::string FormatInstrumentName(unsigned n, int list) {
    if (list == kCustomList && n < kCustomNames) return Custom().instruments[n];
    if (list >= 0 && list < int(std::size(kLists))) {
        const NameRange& row = kLists[list];
        if (row.firstString != 0 && n >= row.firstValue && n <= row.lastValue) {
            std::string text = ly::LoadStringById(row.firstString + n - row.firstValue).value_or("");
            if (!text.empty()) return text;
        }
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, " - %u - ", n + 1);
    return buf;
}
