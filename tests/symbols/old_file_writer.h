#pragma once
// Hand-made score files of the old layout (versions 264 to 511): the file table, parts with
// their staves and pages, lines, staff rows and symbol records, in page-image pixels.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/record_bytes.h"

namespace oldfile {

using Bytes = std::vector<std::uint8_t>;
using lytest::Out;

// One symbol record: tag, class byte, subclass, size and box (pixels), then its body as stored.
struct Record {
    std::string tag;
    std::uint8_t recordClass = 1;
    std::uint8_t subclass = 0;
    std::int32_t size = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    Bytes body;
};

// "barl" body: kind, value C and value D.
inline Record Barline(std::int32_t x, int kind = 1, int valueC = 0, int valueD = 0) {
    Record r{"barl"};
    r.left = x;
    r.right = x;
    r.body = Out().u16(0).u16(0).u8(kind).u8(0).u8(valueC).u8(valueD).b;
    return r;
}
// A record whose tag has no body.
inline Record Plain(const char* tag, std::int32_t x = 0) {
    Record r{tag};
    r.left = x;
    r.right = x;
    return r;
}
// "vrte" body: text reference 0.
inline Record Slice(std::int32_t x) {
    Record r{"vrte"};
    r.left = x;
    r.right = x + 10;
    r.body = Out().u32(0).u8(0).u8(0).u16(0).b;
    return r;
}

struct Row {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::vector<Record> records;
    Bytes text;
    // The size field of the row; -1: one less than the sum of the class bytes, so that the
    // reader takes no record after the last.
    std::int32_t total = -1;
};

struct RowEntry {
    int staffIndex = 0;
    int sizeIndex = 0;
    std::int32_t distance = 0;  // to the next row, pixels
};

struct Line {
    std::vector<RowEntry> entries;
    std::vector<Row> rows;
};

struct Page {
    std::int32_t resolution = 300;
    std::string imagePath;
    std::vector<Line> lines;
};

struct Staff {
    std::uint8_t programs[4] = {0, 0, 0, 0};
    std::uint16_t bracketing = 0;
    std::uint16_t templateIndex = 0;
    std::string name;
    std::string abbreviation;
};

struct Part {
    std::string name;
    std::vector<Staff> staves;
    std::vector<Page> pages;
};

struct Style {
    std::string name;
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::string face = "Arial";
};

struct File {
    std::uint16_t version = 297;
    std::vector<Style> styles;
    // First values of the staff-size table (four times a staff space, pixels).
    std::vector<std::int16_t> staffSizes = {80};
    std::string title;
    std::string composer;
    std::vector<Part> parts;
};

inline void Skip(Out& o, int n) {
    for (int i = 0; i < n; ++i) o.u8(0);
}

inline void LittleEndian(Out& o, std::uint32_t v) { o.u8(v).u8(v >> 8).u8(v >> 16).u8(v >> 24); }

inline void Fixed(Out& o, const std::string& text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) o.u8(i < text.size() ? std::uint8_t(text[i]) : 0);
}

inline void WriteStyle(Out& o, const Style& s) {
    Fixed(o, s.name, 64);
    LittleEndian(o, std::uint32_t(s.height));
    LittleEndian(o, std::uint32_t(s.width));
    LittleEndian(o, 0);
    LittleEndian(o, 0);
    LittleEndian(o, 400);
    Skip(o, 8);
    Fixed(o, s.face, 32);
    LittleEndian(o, 0);
    LittleEndian(o, 0);
}

inline void WriteRecord(Out& o, const Record& r, std::uint16_t version) {
    o.tag(r.tag.c_str());
    if (version < 285) {
        o.u8(r.recordClass & 0x7F).u8(std::uint32_t(r.size));
    } else {
        o.u8(r.recordClass).u8(r.subclass).u16(std::uint32_t(r.size));
    }
    const char last = r.tag[3];
    if (last != '~' && last != '^')
        o.u16(std::uint32_t(r.left))
            .u16(std::uint32_t(r.top))
            .u16(std::uint32_t(r.right))
            .u16(std::uint32_t(r.bottom));
    Bytes body = r.body;
    // Slices of the oldest files have no text reference.
    if (version < 266 && (r.tag == "vrte" || r.tag == "grcn") && body.size() >= 2)
        body.resize(body.size() - 2);
    o.raw(body);
}

inline void WriteRow(Out& o, const Row& row, std::uint16_t version) {
    Skip(o, 2);
    o.u16(std::uint32_t(row.left))
        .u16(std::uint32_t(row.top))
        .u16(std::uint32_t(row.right))
        .u16(std::uint32_t(row.bottom));
    if (version > 278) Skip(o, 2);
    Skip(o, 4);
    std::int32_t total = 0;
    for (const Record& r : row.records) total += r.recordClass & (version < 285 ? 0x7F : 0xFF);
    o.u16(0).u16(0).u16(0).u16(std::uint32_t(row.total >= 0 ? row.total : std::max(total - 1, 0)));
    if (version >= 266) o.u16(std::uint32_t(row.text.size()));
    for (const Record& r : row.records) WriteRecord(o, r, version);
    o.raw(row.text);
}

inline void WriteLine(Out& o, const Line& line, std::uint16_t version) {
    Skip(o, 2);
    o.u16(0).u16(0);
    o.u16(std::uint32_t(line.entries.size()));
    for (const RowEntry& e : line.entries) {
        o.u8(std::uint32_t(e.staffIndex)).u8(0).u8(std::uint32_t(e.sizeIndex));
        Skip(o, version < 273 ? 8 : 4);
        o.u16(std::uint32_t(e.distance)).u16(0);
    }
    Skip(o, 8);
    o.u16(0);
    for (const Row& row : line.rows) WriteRow(o, row, version);
}

inline void LegacyBlock(Out& o, std::uint16_t version) {
    if (version > 275) return;
    Skip(o, 4);
    o.u16(0);
}

inline void WritePart(Out& o, const Part& part, std::uint16_t version) {
    Skip(o, 4 + 22);
    LegacyBlock(o, version);
    Skip(o, 4);
    o.u16(std::uint32_t(part.staves.size()));
    for (const Staff& s : part.staves) {
        Skip(o, 3);
        for (std::uint8_t program : s.programs) o.u8(program);
        if (version < 273) Skip(o, 4);
        Skip(o, 2);
        o.u16(s.bracketing);
    }
    for (const Staff& s : part.staves) {
        if (version >= 276) o.u16(s.templateIndex);
        o.str(s.name).str(s.abbreviation);
    }
    if (version >= 276) Skip(o, (version >= 288 ? 36 : 32) * 40);
    if (version > 281) Skip(o, 3);
    if (version > 282) Skip(o, 1);
    o.str(part.name).str("");
    o.u16(std::uint32_t(part.pages.size()));
    for (const Page& page : part.pages) {
        Skip(o, 2);
        // Orientation, resolution, paper 8.5 x 11 inches, margins of half an inch.
        const std::uint32_t r = std::uint32_t(page.resolution);
        o.u16(0).u16(0).u16(0).u16(r).u16(0).u16(r * 17 / 2).u16(r * 11);
        for (int m = 0; m < 4; ++m) o.u16(r / 2);
        o.str(page.imagePath).u16(1);
        o.u16(std::uint32_t(page.lines.size()));
        for (const Line& line : page.lines) WriteLine(o, line, version);
    }
}

// The whole file, header included.
inline Bytes Write(const File& f) {
    Out o;
    o.tag("ENF ").u16(f.version);
    if (f.version > 266) {
        o.u16(std::uint32_t(f.styles.size()));
        for (const Style& s : f.styles) WriteStyle(o, s);
    }
    o.u16(std::uint32_t(f.staffSizes.size()));
    for (std::int16_t size : f.staffSizes) o.u16(std::uint16_t(size)).u16(0);
    o.u16(0).u16(0);  // voice table: no entries
    if (f.version > 291) {
        if (f.version >= 296)
            o.u16(0);
        else
            o.str("");
    }
    Skip(o, 22);
    LegacyBlock(o, f.version);
    o.u16(std::uint32_t(f.parts.size()));
    o.str(f.title).str(f.composer);
    if (f.version > 285) Skip(o, 2);
    Skip(o, 2);
    if (f.version > 264) Skip(o, 2);
    if (f.version > 270) o.u16(0);
    if (f.version > 275) Skip(o, 518);
    if (f.version > 286) Skip(o, 33);
    for (const Part& part : f.parts) WritePart(o, part, f.version);
    return o.b;
}

// One row of records over [0, WIDTH] pixels.
inline Row MakeRow(std::vector<Record> records, std::int32_t width = 1200) {
    Row row;
    row.right = width;
    row.bottom = 40;
    row.records = std::move(records);
    return row;
}

}  // namespace oldfile
