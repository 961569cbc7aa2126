/*
 * Splits a big-endian RIFX byte image into a flat list of chunks in file order, which tests then
 * query by id or by place. Parse hands a File to Reader, whose recursive descent through the lists
 * carries the path and the running page, system and staff counters. Chunks are cut into fixed data
 * and tags as they are met, so the length table must stand before the chunks it describes. The
 * first failure ends the reading and stays in the error field, with the chunks read so far kept. A
 * separate route runs the Python walker through the shell and judges its printed lines.
 */
#pragma once
// A NIFF or FFIN file read back for the tests by a reader of the tests' own (none of the
// exporter's code): every chunk with the path of lists it stands in, its fixed data (its length
// from the file's chunk length table) and its tags; and the independent Python walker
// (data/niff_walk.py) run over exported files.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/outside_readers.h"
#include "tests/support/test_support.h"

namespace nifftest {

using Bytes = std::vector<std::uint8_t>;

struct Tag {
    int number = 0;
    Bytes value;
    // -1 can't be a byte, so a test can tell a missing byte from a zero.
    int U8(std::size_t at = 0) const { return at < value.size() ? value[at] : -1; }
    int S16(std::size_t at = 0) const {
        // The cast restores the sign: FF FE gives 0xFFFE, which becomes -2. -99999 lies outside
        // the 16-bit range and so marks missing data.
        return at + 1 < value.size() ? std::int16_t((value[at] << 8) | value[at + 1]) : -99999;
    }
    std::string Text() const { return std::string(value.begin(), value.end()); }
};

struct Chunk {
    std::string id;
    std::string path;  // "setp/prts", "data/page/syst/staf" ...
    // Counted from 0, with -1 for no such place. Page and system are set only under "data", and
    // staff only for a chunk directly inside a "staf" list.
    int page = -1, system = -1, staff = -1;
    Bytes data;
    std::vector<Tag> tags;

    int U8(std::size_t at) const { return at < data.size() ? data[at] : -1; }
    int S8(std::size_t at) const { return at < data.size() ? std::int8_t(data[at]) : -999; }
    int U16(std::size_t at) const { return at + 1 < data.size() ? (data[at] << 8) | data[at + 1] : -1; }
    int S16(std::size_t at) const {
        return at + 1 < data.size() ? std::int16_t((data[at] << 8) | data[at + 1]) : -99999;
    }
    std::int64_t U32(std::size_t at) const {
        // The first byte is widened before its shift, so values from 0x80000000 up stay positive
        // and can't be confused with the -1 for missing data.
        return at + 3 < data.size() ? (std::int64_t(data[at]) << 24) | (data[at + 1] << 16) |
                                          (data[at + 2] << 8) | data[at + 3]
                                    : -1;
    }
    // Returns the first tag with this number, or null. The pointer goes into tags and holds only
    // while that vector is unchanged.
    const Tag* Find(int number) const {
        for (const Tag& t : tags)
            if (t.number == number) return &t;
        return nullptr;
    }
    bool Has(int number) const { return Find(number) != nullptr; }
    // "1 4 x,y" style: the numbers of the tags in order, space separated.
    std::string TagNumbers() const {
        std::string s;
        for (const Tag& t : tags) s += (s.empty() ? "" : " ") + std::to_string(t.number);
        return s;
    }
};

struct File {
    // Empty when the whole file was read; check it before relying on chunks.
    std::string error;
    std::string form;
    Bytes bytes;
    std::vector<Chunk> chunks;
    std::string strings;  // the string table's bytes

    // The text at OFFSET of the string table.
    std::string String(std::int64_t offset) const {
        if (offset < 0 || std::size_t(offset) >= strings.size()) return "<none>";
        return std::string(strings.c_str() + offset);
    }
    // Gives pointers into chunks, in file order, so the File must outlive them. A staff of -1
    // selects the chunks that stand outside a staff list.
    std::vector<const Chunk*> InStaff(int page, int system, int staff) const {
        std::vector<const Chunk*> out;
        for (const Chunk& c : chunks)
            if (c.page == page && c.system == system && c.staff == staff) out.push_back(&c);
        return out;
    }
    std::vector<const Chunk*> WithId(const std::string& id) const {
        std::vector<const Chunk*> out;
        for (const Chunk& c : chunks)
            if (c.id == id) out.push_back(&c);
        return out;
    }
    int Count(const std::string& id) const { return int(WithId(id).size()); }
};

// The ids of CHUNKS, space separated.
inline std::string Sequence(const std::vector<const Chunk*>& chunks) {
    std::string s;
    for (const Chunk* c : chunks) s += (s.empty() ? "" : " ") + c->id;
    return s;
}

class Reader {
public:
    explicit Reader(File& file) : f_(file) {}

    void Run() {
        const Bytes& b = f_.bytes;
        if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFX") return Fail("no RIFX form");
        const std::size_t size = Be32(4);
        // The stored size leaves out the 8 bytes of id and size: a file of 100 bytes must say 92.
        if (size + 8 != b.size()) return Fail("form size");
        f_.form = std::string(b.begin() + 8, b.begin() + 12);
        Walk(12, b.size(), "");
    }

private:
    std::uint32_t Be32(std::size_t at) const {
        const Bytes& b = f_.bytes;
        // Does no bounds check; callers make sure four bytes are there. The first byte is made
        // unsigned because shifting a large one as int would reach the sign bit.
        return (std::uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
    }
    void Fail(const std::string& why) {
        // Keeps the first reason, since the outer lists may report leftovers of their own while
        // the recursion unwinds.
        if (f_.error.empty()) f_.error = why;
    }
    void Walk(std::size_t from, std::size_t to, const std::string& path) {
        std::size_t pos = from;
        while (pos + 8 <= to && f_.error.empty()) {
            const std::string id(f_.bytes.begin() + pos, f_.bytes.begin() + pos + 4);
            const std::size_t size = Be32(pos + 4);
            const std::size_t end = pos + 8 + size;
            if (end > to) return Fail(path + "/" + id + " runs past its list");
            if (id == "LIST") {
                const std::string kind(f_.bytes.begin() + pos + 8, f_.bytes.begin() + pos + 12);
                if (kind == "page") {
                    ++page_;
                    // Restarting at -1 makes the first system of each page number 0; staves
                    // restart in the same way with each system.
                    system_ = -1;
                } else if (kind == "syst") {
                    ++system_;
                    staff_ = -1;
                } else if (kind == "staf") {
                    ++staff_;
                }
                Walk(pos + 12, end, path.empty() ? kind : path + "/" + kind);
            } else {
                Chunk c;
                c.id = id;
                c.path = path;
                if (path.rfind("data", 0) == 0) {
                    c.page = page_;
                    c.system = system_;
                    // The counter still holds the last staff after its list has closed, so the end
                    // of the path decides whether the chunk belongs to one.
                    c.staff = path.size() >= 4 && path.substr(path.size() - 4) == "staf" ? staff_ : -1;
                }
                const std::size_t fixed = FixedLength(id, size);
                c.data.assign(f_.bytes.begin() + pos + 8, f_.bytes.begin() + pos + 8 + fixed);
                if (id == "clt ") ReadLengths(pos + 8);
                if (id == "stbl") f_.strings.assign(f_.bytes.begin() + pos + 8, f_.bytes.begin() + end);
                std::size_t t = pos + 8 + fixed;
                while (t + 2 <= end) {
                    Tag tag;
                    tag.number = f_.bytes[t];
                    const std::size_t length = f_.bytes[t + 1];
                    if (t + 2 + length > end) return Fail(id + ": tag past its chunk");
                    tag.value.assign(f_.bytes.begin() + t + 2, f_.bytes.begin() + t + 2 + length);
                    c.tags.push_back(tag);
                    // A tag is a number byte, a length byte and the value, padded to an even
                    // length: a value of 3 bytes takes 2 + 3 + 1 = 6.
                    t += 2 + length + (length & 1);
                }
                if (t != end) return Fail(id + ": bytes left after its tags");
                f_.chunks.push_back(std::move(c));
            }
            // The pad byte after an odd chunk isn't in its own size but must be in that of the
            // enclosing list; otherwise pos passes the end and the check below fails.
            pos = end + (size & 1);
        }
        if (pos != to) Fail(path + ": bytes left over");
    }
    void ReadLengths(std::size_t at) {
        for (int i = 0; i < 41; ++i) {
            // Each entry is 8 bytes, a four-character id and then a length, read as signed so that
            // FixedLength can pass over negative ones.
            const std::string id(f_.bytes.begin() + at + 8 * i, f_.bytes.begin() + at + 8 * i + 4);
            lengths_.push_back({id, std::int32_t(Be32(at + 8 * i + 4))});
        }
    }
    // Whatever lies beyond the returned length is read as tags: a table length of 6 in a chunk of
    // 10 leaves 4 bytes for them. An id without a usable entry counts as all fixed data, and the
    // minimum keeps a short chunk from being overrun.
    std::size_t FixedLength(const std::string& id, std::size_t size) const {
        if (id == "clt " || id == "stbl" || id == "ICOP" || id == "IENG" || id == "ISFT" || id == "IART" ||
            id == "INAM")
            return size;
        for (const auto& [name, length] : lengths_)
            if (name == id && length >= 0) return std::min<std::size_t>(std::size_t(length), size);
        return size;
    }

    File& f_;
    std::vector<std::pair<std::string, std::int32_t>> lengths_;
    int page_ = -1, system_ = -1, staff_ = -1;
};

inline File Parse(const Bytes& bytes) {
    File f;
    f.bytes = bytes;
    Reader(f).Run();
    return f;
}

inline File ReadFile(const std::string& path) {
    const std::string text = lytest::ReadFileBytes(path);
    return Parse(Bytes(text.begin(), text.end()));
}

// What the independent walker says of the files at PATHS: one line per file, "ok <chunks>" or
// "error: ..."; empty when python3 is not there.
inline std::string Walk(const std::vector<std::string>& paths, const lytest::TempDir& dir) {
    const std::string out = (dir / "walk.txt").string();
    std::string command =
        std::string(lytest::kPython) + " " +
        lytest::ShellQuoted(std::string(LYRANO_SOURCE_DIR) + "/tests/interchange/data/niff_walk.py");
    for (const std::string& p : paths) command += " " + lytest::ShellQuoted(p);
    // Error output goes into the same file, so a Python failure shows up in the report.
    command += " > " + lytest::ShellQuoted(out) + " 2>&1";
    std::system(command.c_str());
    return lytest::ReadFileBytes(out);
}

// True when the walker reads every file in PATHS without a fault.
inline bool WalksClean(const std::vector<std::string>& paths, const lytest::TempDir& dir,
                       std::string& report) {
    report = Walk(paths, dir);
    std::istringstream lines(report);
    std::string line;
    int ok = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("ok ", 0) == 0) {
            ++ok;
            continue;
        }
        return false;
    }
    // The count catches a walker that stopped early or printed nothing, which the loop alone would
    // let through.
    return ok == int(paths.size());
}

}  // namespace nifftest
