/*
 * Values become byte vectors from the inside out: integers go into tags, tags into chunks, chunks
 * into lists and lists into one RIFX form. Each wrapper measures content that is already finished,
 * so no size is patched later. Niff carries the state of a file: Part and Font append their texts
 * to the shared string table and return a chunk that the caller must store in the matching vector.
 * Build then reads that state, so strings and settings have to be in place before it runs.
 */
#pragma once
// NIFF files written byte by byte for the reader's and the importer's tests, from the layout of
// the file format (none of the exporter's code): chunks, lists, tags, the chunk length table and
// a whole form of pages, systems and staves.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace niffbuild {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes U8(int v) { return {std::uint8_t(v)}; }
// High byte first, low 16 bits kept: 300 gives 01 2C, and -1 gives FF FF, so negative coordinates
// come out in two's complement.
inline Bytes U16(int v) { return {std::uint8_t(v >> 8), std::uint8_t(v)}; }
inline Bytes U32(std::int64_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
// Reads exactly four characters, so a shorter id needs its trailing space, as in "clt ".
inline Bytes Id(const char* four) { return Bytes(four, four + 4); }
inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Id, size, data, and a pad byte after odd data.
inline Bytes RawChunk(const char* id, const Bytes& data) {
    // The size leaves out the eight header bytes and the pad: three data bytes give size 3 and a
    // vector of 12. An enclosing list measures that whole vector, so it does count the pad.
    Bytes out = Cat({Id(id), U32(std::int64_t(data.size())), data});
    if (data.size() & 1) out.push_back(0);
    return out;
}
// Number, length, value and a pad byte after an odd value.
inline Bytes Tag(int number, const Bytes& value) {
    // The length is a single byte, so a value may hold at most 255 bytes. Like a chunk's size it
    // omits the pad: Flags(2) gives 27 1 2 0.
    Bytes out = Cat({U8(number), U8(int(value.size())), value});
    if (value.size() & 1) out.push_back(0);
    return out;
}
inline Bytes Chunk(const char* id, const Bytes& fixed, std::initializer_list<Bytes> tags = {}) {
    // Tags follow the fixed bytes with no pad between them, so a reader needs the fixed length to
    // find the first tag. Each Tag has an even size, so only an odd fixed part makes the chunk
    // odd.
    Bytes data = fixed;
    for (const Bytes& t : tags) data.insert(data.end(), t.begin(), t.end());
    return RawChunk(id, data);
}
inline Bytes List(const char* type, const std::vector<Bytes>& children) {
    // The type counts towards the size, so a list without children has size 4.
    Bytes data = Id(type);
    for (const Bytes& c : children) data.insert(data.end(), c.begin(), c.end());
    return RawChunk("LIST", data);
}
inline Bytes Form(const char* type, const Bytes& setup, const Bytes& data) {
    return RawChunk("RIFX", Cat({Id(type), setup, data}));
}

// ---------------------------------------------------------------- tags
inline Bytes Place(int x, int y) { return Tag(1, Cat({U16(x), U16(y)})); }
inline Bytes Ending(int n) { return Tag(2, U8(n)); }
inline Bytes Anchor(const char* id) { return Tag(3, Id(id)); }
inline Bytes FontId(int n) { return Tag(13, U16(n)); }
inline Bytes Grace() { return Tag(14, Cat({U16(0), U16(1)})); }
inline Bytes Height(int h) { return Tag(17, U16(h)); }
inline Bytes IdTag(int id) { return Tag(18, U16(id)); }
inline Bytes Invisible() { return Tag(19, {}); }
// Three value bytes make the tag odd, so it takes six bytes in all, the last one a pad.
inline Bytes LogPlace(int vertical) { return Tag(22, Cat({U8(0), U8(vertical), U8(0)})); }
inline Bytes Flags(int n) { return Tag(27, U8(n)); }
inline Bytes Nodes(int n) { return Tag(28, U16(n)); }
inline Bytes Lines(int n) { return Tag(29, U8(n)); }
inline Bytes RestNumeral(int n) { return Tag(35, U16(n)); }
inline Bytes StaffName() { return Tag(41, {}); }
inline Bytes TieDir(int d) { return Tag(44, U8(d)); }
// A triplet, 3 in the time of 2, is (3, 1, 2, 1): two ratios, each with its denominator.
inline Bytes TupletDes(int a, int b, int c, int d) {
    return Tag(45, Cat({U16(a), U16(b), U16(c), U16(d), U8(0), U8(0)}));
}
inline Bytes Voice(int v) { return Tag(47, U16(v)); }
inline Bytes Width(int w) { return Tag(48, U16(w)); }

// ---------------------------------------------------------------- chunks of a staff
inline Bytes Slice(int kind, int x, int y = 0) {
    // The time is fixed at 0/1, whatever the kind; only the placement varies.
    return Chunk("tmsl", Cat({U8(kind), U16(0), U16(1)}), {Place(x, y)});
}
inline Bytes Stem(std::initializer_list<Bytes> tags = {}) { return Chunk("stem", {}, tags); }
inline Bytes Note(int shape, int step, std::initializer_list<Bytes> tags = {}) {
    // The step is a signed byte, so -2 is stored as FE. The duration stays 1/4 for every shape.
    return Chunk("note", Cat({U8(shape), U8(step), U16(1), U16(4)}), tags);
}
inline Bytes Rest(int shape, int step = 4, std::initializer_list<Bytes> tags = {}) {
    return Chunk("rest", Cat({U8(shape), U8(step), U16(1), U16(4)}), tags);
}
inline Bytes Barline(int kind) { return Chunk("barl", Cat({U8(kind), U8(2), U16(1)})); }
inline Bytes Repeat(int shape, std::initializer_list<Bytes> tags = {}) {
    return Chunk("rept", Cat({U16(shape), U8(2)}), tags);
}

// The strings of a string table and their offsets.
struct Strings {
    Bytes bytes;
    int Add(const std::string& s) {
        // The offset is taken before the text goes in: "Violin" at 0 puts the next text at 7,
        // after its zero. Equal texts are not shared; each call appends.
        const int at = int(bytes.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return at;
    }
};

// The chunk length table of the short ("6a") or the long ("6b") form.
inline Bytes LengthTable(bool longForm, int partLength = -1) {
    struct Entry {
        const char* id;
        int shortLength, longLength;
    };
    // Lengths of the fixed parts, without tags. Where the two forms differ, it is by two bytes for
    // each string offset: "part" holds two offsets and grows from 10 to 14. The -1 entries are
    // written as FF FF FF FF.
    static const Entry entries[] = {
        {"acdl", 1, 1}, {"altg", 3, 5}, {"arpg", 1, 1},   {"artc", 2, 2},   {"augd", 0, 0},
        {"barl", 4, 4}, {"beam", 2, 2}, {"chrd", 2, 4},   {"clef", 3, 3},   {"clt ", -1, -1},
        {"dynm", 1, 1}, {"fing", 1, 1}, {"fntd", 9, 11},  {"glis", 0, 0},   {"gtgr", 4, 6},
        {"hrpn", 1, 1}, {"keys", 1, 1}, {"lyrc", 3, 5},   {"nnfo", 14, 14}, {"note", 6, 6},
        {"octv", 5, 7}, {"ornm", 2, 2}, {"part", 10, 14}, {"pghd", 0, 0},   {"pren", 1, 1},
        {"pdlp", 1, 1}, {"rept", 3, 3}, {"rest", 6, 6},   {"slur", 0, 0},   {"stbl", -1, -1},
        {"stem", 0, 0}, {"sthd", 0, 0}, {"stfg", 5, 5},   {"syhd", 0, 0},   {"text", 2, 4},
        {"tie ", 0, 0}, {"time", 2, 2}, {"tmlo", 2, 2},   {"tmpo", 8, 10},  {"tmsl", 5, 5},
        {"tupl", 0, 0},
    };
    Bytes data;
    for (const Entry& e : entries) {
        int length = longForm ? e.longLength : e.shortLength;
        // Changes only the table's entry; the "part" chunks keep their real layout, so the two can
        // be made to disagree. Zero counts as an override too.
        if (partLength >= 0 && std::string(e.id) == "part") length = partLength;
        data = Cat({data, Id(e.id), U32(length)});
    }
    return RawChunk("clt ", data);
}

// A whole file: the setup section and the data section's pages.
struct Niff {
    // Independent of longForm: setting one does not change the other.
    std::string version = "6b";
    int standardUnits = 1;
    int absoluteUnits = 300;
    bool longForm = false;
    int partLength = -1;  // the table's length of "part" (-1: by the form)
    bool withStrings = true;
    bool withLengthTable = true;
    Strings strings;
    std::vector<Bytes> parts;
    std::vector<Bytes> fonts;
    std::vector<Bytes> info;  // chunks of the list "INFO" (none: no list)
    std::vector<Bytes> pages;
    const char* form = "NIFF";

    std::size_t OffsetWidth() const { return longForm ? 4 : 2; }
    // Encoded at the moment of the call, so longForm must be set before Part or Font is used.
    Bytes Offset(int offset) const { return longForm ? U32(offset) : U16(offset); }
    // A part description: id, name and abbreviation offsets, staves, two 0xFF bytes, transposition.
    Bytes Part(int id, const std::string& name, const std::string& abbreviation, int transposition = 0) {
        const int n = strings.Add(name), a = strings.Add(abbreviation);
        return Chunk("part",
                     Cat({U16(id), Offset(n), Offset(a), U8(1), U8(0xFF), U8(0xFF), U8(transposition)}));
    }
    Bytes Font(const std::string& face, int twentieths, int style) {
        return Chunk("fntd",
                     Cat({Offset(strings.Add(face)), U16(twentieths), U16(0), U16(0xFFFF), U8(style)}));
    }
    Bytes Setup() const {
        // Always eight bytes: a shorter version is filled up with zeros, a longer one is cut.
        Bytes version8(8, 0);
        for (std::size_t i = 0; i < version.size() && i < 8; ++i) version8[i] = std::uint8_t(version[i]);
        std::vector<Bytes> children;
        if (withLengthTable) children.push_back(LengthTable(longForm, partLength));
        children.push_back(
            RawChunk("nnfo", Cat({version8, U8(2), U8(standardUnits), U16(absoluteUnits), U16(0xFFFF)})));
        children.push_back(List("prts", parts));
        // Leaving the table out does not alter the offsets already written into parts and fonts.
        if (withStrings) children.push_back(RawChunk("stbl", strings.bytes));
        children.push_back(List("fnts", fonts));
        if (!info.empty()) children.push_back(List("INFO", info));
        return List("setp", children);
    }
    Bytes Build() const { return Form(form, Setup(), List("data", pages)); }
    // The file written to PATH.
    void Write(const std::filesystem::path& path) const {
        const Bytes bytes = Build();
        // Binary mode keeps bytes equal to a newline from being translated. The temporary stream
        // closes at the end of the statement, so the file can be read straight afterwards.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

// A staff list: its header (placed unless W is 0) and its objects.
inline Bytes Staff(int x, int y, int w, int h, std::vector<Bytes> objects, int id = -1,
                   std::initializer_list<Bytes> headerTags = {}) {
    Bytes header = Id("sthd");
    Bytes tags;
    // Position, width and height go together: a W of 0 drops all three tags.
    if (w > 0) tags = Cat({Place(x, y), Width(w), Height(h)});
    // Zero is a real id and is written; only a negative one leaves the tag out.
    if (id >= 0) tags = Cat({tags, IdTag(id)});
    for (const Bytes& t : headerTags) tags = Cat({tags, t});
    // The header has to come first in the list. The vector is a copy, so the caller's objects stay
    // unchanged.
    objects.insert(objects.begin(), RawChunk("sthd", tags));
    return List("staf", objects);
}
inline Bytes System(std::vector<Bytes> staves) {
    staves.insert(staves.begin(), RawChunk("syhd", {}));
    return List("syst", staves);
}
inline Bytes Page(int w, int h, std::vector<Bytes> systems) {
    systems.insert(systems.begin(), Chunk("pghd", {}, {Width(w), Height(h)}));
    return List("page", systems);
}

}  // namespace niffbuild
