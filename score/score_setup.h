#pragma once
// What a new score is built from: the system templates of "SysTempl.dat", the staff setup made
// from one of them, and the score-information record that the New Score dialog fills.
#include <cstdint>
#include <string>
#include <string_view>

#include "score/part.h"

// One staff of a system template: eight 32-bit values.
struct SystemTemplateStaff {
    std::int32_t small[2] = {};    // first and second alternative of a small setting
    std::int32_t smallThird = 0;   // a third small value
    std::int32_t setting[2] = {};  // first and second alternative of a 16-bit setting
    std::int32_t hexValue = 0;     // written in the file as six hexadecimal digits
    std::int32_t values[2] = {};
};

struct SystemTemplate {
    static constexpr int kMaxStaves = 32;

    std::string name;
    std::int32_t firstValue = 0;  // the variant selector picks one of the two
    std::int32_t secondValue = 0;
    std::int32_t staffCount = 0;  // 0 to 32
    std::int32_t thirdValue = 0;
    SystemTemplateStaff staves[kMaxStaves];
};

struct SystemTemplateTable {
    static constexpr int kMaxTemplates = 20;
    static constexpr const char* kFileName = "SysTempl.dat";

    SystemTemplate templates[kMaxTemplates];
    int count = 0;

    // Reads the text file at PATH (see the .cpp for its form) into the table; the count is the
    // number of whole templates read (at most 20). False when the file cannot be read.
    bool ReadSystemTemplates(const std::string& path);
    // The same from TEXT.
    void ParseSystemTemplates(std::string_view text);
};

// An empty table filled from "SysTempl.dat": the user's copy in the data folder, else the one in
// the program folder (count 0 without either).
SystemTemplateTable LoadSystemTemplates();

// The value of a hexadecimal word of the template file: 0 unless it has exactly six characters;
// otherwise its last four characters, each a hexadecimal digit or 0.
std::int32_t ParseTemplateHexWord(std::string_view word);

// One staff entry of a staff setup: 16 bytes.
struct StaffSetupEntry {
    std::uint8_t small = 100;  // byte 0
    std::uint8_t smallThird = 0;
    std::int16_t setting = 200;  // bytes 2-3
    std::uint16_t hexValue = 0;  // bytes 4-5
    std::uint16_t unused = 0;
    std::int32_t values[2] = {1, 0};  // bytes 8-11 and 12-15
};
static_assert(sizeof(StaffSetupEntry) == 16);

// The staves of a new score, as the New Score dialog and the template-based score builder use
// them. A fresh setup has one staff, third value 3 and every entry at its default.
struct StaffSetup {
    static constexpr int kMaxEntries = 100;

    std::int16_t header = 0;
    std::int16_t staffCount = 1;
    std::int16_t thirdValue = 3;
    StaffSetupEntry entries[kMaxEntries];
};

// Fills SETUP from template INDEX of TABLE; VARIANT 1 takes the second alternatives, any other
// value the first. Entries past the template's staves get their defaults. Returns 1; 0 (SETUP
// unchanged) for an index outside the table.
int BuildStaffSetupFromTemplate(StaffSetup& setup, const SystemTemplateTable& table, int index, int variant);

// The score-information record of a new score, with the defaults of its constructor.
struct tagScoreInfo {
    static constexpr int kStaffArray = 64;

    std::string title;  // string 24613 "Untitled", at most 15 bytes
    std::string composer;
    std::int32_t systemType = 0;
    std::int32_t insertClefs = 1;
    std::int32_t lineSpacing = 0;
    std::string partName;
    std::int32_t showTitle = 1;
    std::int32_t showComposer = 1;
    std::int32_t stavesPerSystem = 0;
    std::int32_t systemCount = 0;
    std::int32_t measuresInSystem = 0;
    std::int32_t staffSpacing = 0;
    std::int32_t systemSpacing = 0;
    std::int32_t reserved = 0;
    std::int32_t beatUnit = 4;
    std::int32_t dots = 0;
    std::int32_t tempo = 120;
    std::int32_t staffA[kStaffArray] = {};
    std::int32_t staffB[kStaffArray] = {};

    tagScoreInfo();
    // Every entry of the first array 1, of the second 0.
    void ResetStaffArrays();
};

// The part a new score starts with, from the New Score dialog's records: INFO's texts, counts
// and spacings, SETUP's staves (voice entry, bracketing word, clef and key) and the page setup.
NewPartDescription MakeNewPartDescription(const tagScoreInfo& info, const StaffSetup& setup,
                                          const PageTemplateList& pageSetup);
