/*
 * Builds and parses small little-endian TIFF files without the image library, and gives the tests
 * file access and a way to run outside programs. BuildTiff and ParseTiff follow the same layout: a
 * chain of directories whose 12-byte entries hold short values themselves and point to longer
 * ones. The tests feed BuildTiff's bytes to the library's reader, and ParseTiff the bytes its
 * writer produced. RunProgram collects a program's output in a temporary file and reads it with
 * ReadAll.
 */
#include "tests/images/image_test_util.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tests/support/test_support.h"

extern char** environ;

namespace imgtest {

namespace {

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is widened first: as an int, a value of 0x80 or more shifted by 24 would run
    // into the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

std::size_t TypeSize(std::uint16_t type) { return type == 3 ? 2 : type == 4 ? 4 : type == 5 ? 8 : 1; }

}  // namespace

std::vector<std::uint8_t> BuildTiff(const std::vector<TiffPageSpec>& pages) {
    std::vector<std::uint8_t> out(8, 0);
    out[0] = 'I';
    out[1] = 'I';
    Put16(out, 2, 42);
    // Where the offset of the next directory belongs: in the header at first, then at the end of
    // the directory just written. The last one stays 0, which ends the chain.
    std::size_t linkAt = 4;
    for (const TiffPageSpec& page : pages) {
        const std::size_t dataAt = out.size();
        out.insert(out.end(), page.data.begin(), page.data.end());
        if (out.size() % 2) out.push_back(0);
        // TIFF requires entries in ascending tag order, while a spec may list them in any order,
        // so a copy is sorted.
        std::vector<TiffEntry> entries = page.entries;
        std::sort(entries.begin(), entries.end(),
                  [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
        const std::size_t ifdAt = out.size();
        Put32(out, linkAt, static_cast<std::uint32_t>(ifdAt));
        // Two bytes of entry count, 12 per entry and 4 for the next link: 9 entries take 114
        // bytes.
        out.resize(ifdAt + 2 + 12 * entries.size() + 4, 0);
        Put16(out, ifdAt, static_cast<std::uint32_t>(entries.size()));
        linkAt = ifdAt + 2 + 12 * entries.size();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            TiffEntry e = entries[i];
            // A single 0 asks for the real offset; another value, such as 0xFFFFFF00, is written
            // as given.
            if (e.tag == 273 && e.values == std::vector<std::uint32_t>{0})
                e.values = {static_cast<std::uint32_t>(dataAt)};
            const std::size_t at = ifdAt + 2 + 12 * i;
            Put16(out, at, e.tag);
            Put16(out, at + 2, e.type);
            std::vector<std::uint8_t> payload;
            std::uint32_t count;
            if (e.type == 2) {
                payload.assign(e.text.begin(), e.text.end());
                payload.push_back(0);
                count = static_cast<std::uint32_t>(payload.size());
            } else {
                count = static_cast<std::uint32_t>(e.type == 5 ? e.values.size() / 2 : e.values.size());
                // A RATIONAL is two 4-byte numbers, so {300, 1} counts as one value but fills 8
                // bytes.
                payload.resize(e.values.size() * (e.type == 5 ? 4 : TypeSize(e.type)));
                for (std::size_t k = 0; k < e.values.size(); ++k) {
                    if (e.type == 3)
                        Put16(payload, 2 * k, e.values[k]);
                    else
                        Put32(payload, 4 * k, e.values[k]);
                }
            }
            Put32(out, at + 4, count);
            // Up to 4 bytes fit in the entry itself. Three SHORTs, 6 bytes, go after the
            // directory, and the entry gets their offset.
            if (payload.size() <= 4) {
                for (std::size_t k = 0; k < payload.size(); ++k) out[at + 8 + k] = payload[k];
            } else {
                const std::size_t valueAt = out.size();
                out.insert(out.end(), payload.begin(), payload.end());
                if (out.size() % 2) out.push_back(0);
                Put32(out, at + 8, static_cast<std::uint32_t>(valueAt));
            }
        }
    }
    return out;
}

std::vector<std::map<std::uint16_t, ParsedTag>> ParseTiff(const std::vector<std::uint8_t>& b) {
    std::vector<std::map<std::uint16_t, ParsedTag>> dirs;
    if (b.size() < 8 || b[0] != 'I' || b[1] != 'I' || Get16(b, 2) != 42) return dirs;
    std::size_t at = Get32(b, 4);
    // Offset 0 ends the chain, and the limit of 100 directories stops one that loops.
    while (at != 0 && at + 2 <= b.size() && dirs.size() < 100) {
        const std::size_t n = Get16(b, at);
        std::map<std::uint16_t, ParsedTag> tags;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t e = at + 2 + 12 * i;
            ParsedTag t;
            const std::uint16_t tag = static_cast<std::uint16_t>(Get16(b, e));
            t.type = static_cast<std::uint16_t>(Get16(b, e + 2));
            const std::uint32_t count = Get32(b, e + 4);
            const std::size_t bytes = count * (t.type == 5 ? 8 : TypeSize(t.type));
            const std::size_t valueAt = bytes <= 4 ? e + 8 : Get32(b, e + 8);
            if (t.type == 2) {
                t.text.assign(b.begin() + valueAt, b.begin() + valueAt + count);
                // The closing NUL counts as part of the value; dropping it lets tests compare with
                // plain strings.
                if (!t.text.empty() && t.text.back() == '\0') t.text.pop_back();
            } else {
                for (std::uint32_t k = 0; k < count * (t.type == 5 ? 2 : 1); ++k)
                    t.values.push_back(t.type == 3 ? Get16(b, valueAt + 2 * k) : Get32(b, valueAt + 4 * k));
            }
            tags[tag] = t;
        }
        dirs.push_back(tags);
        at = Get32(b, at + 2 + 12 * n);
    }
    return dirs;
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    // A file that cannot be opened gives an empty vector, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* output) {
    lytest::TempDir dir;
    const std::string log = (dir / "out.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard output must already point to the log when standard error is made a copy of it, or
    // error messages would miss the file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (output) {
        std::vector<std::uint8_t> text = ReadAll(log);
        output->assign(text.begin(), text.end());
    }
    // A program ended by a signal has no exit status and gives -1 too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace imgtest
