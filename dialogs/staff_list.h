#pragma once
// The staves of a part as the System Manager lists them: one entry per non-ossia staff, with the
// name, abbreviation, voice-table entry and programs the dialog edits until they are applied.
#include <array>
#include <string>
#include <vector>

class CPart;
class CStaff;
class ScoreLine;

struct StaffListEntry {
    CStaff* staff = nullptr;
    std::string name;
    std::string abbreviation;
    int templateIndex = 0;
    // The program (0 to 127) of each voice.
    std::array<int, 4> programs{};
    // The staff has a row in the current system.
    bool inLine = false;
};

struct StaffList {
    CPart* part = nullptr;
    std::vector<StaffListEntry> entries;

    // One entry per non-ossia staff of PART, in staff order, read from the staves.
    static StaffList FromPart(CPart& part);
    // The entries whose staff has a row of LINE that is not hidden are marked in line.
    void MarkLine(const ScoreLine* line);
    // The entry of STAFF, -1 when it has none.
    int IndexOf(const CStaff* staff) const;
};
