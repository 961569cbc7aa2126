/*
 * Converts between UTF-8 and Windows-1252, cuts UTF-8 at character boundaries, locates the
 * program's folder, replaces files by way of a temporary one and looks up built-in strings. Both
 * conversions rely on one table for bytes 0x80 to 0x9F, indexed in one direction and searched in
 * the other. The only state kept between calls is the string table, built on the first lookup.
 */
#include "dialogs/shim_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <system_error>

#include "platform/resources.h"

namespace ly::shim {
namespace {

// Code points of bytes 0x80..0x9F; the five unassigned bytes keep their own value.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Picks the shortest form, then emits a lead byte and six bits per following byte: 0x20AC becomes
// E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char ToCp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    // The position in the table gives the byte: 0x20AC is entry 0 and yields 0x80. U+0080 itself
    // is not in the table and so becomes '?'.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) {
        if (b < 0x80) out += static_cast<char>(b);
        else if (b < 0xA0) AppendUtf8(out, kHigh[b - 0x80]);
        else AppendUtf8(out, b);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) { out += static_cast<char>(b); ++i; continue; }
        // The lead byte tells how many bytes follow. Zero marks a byte that cannot start a
        // character, such as a stray continuation byte.
        int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
        char32_t c = extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // The last continuation byte must lie inside the text, or the loop below would read past
        // its end.
        bool ok = extra > 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (n & 0x3F);
        }
        // Only one byte is skipped, so reading picks up again at the next valid character. A
        // cut-off E2 82 therefore gives two question marks.
        if (!ok) { out += '?'; ++i; continue; }
        out += ToCp1252(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string_view FitUtf8(std::string_view text, std::size_t max) {
    if (text.size() <= max) return text;
    // text[n] is the first byte left out. While it is a continuation byte the cut falls inside a
    // character, so n moves back to the lead byte and the whole character is dropped: a two-byte
    // character with max 1 gives an empty result.
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the current directory stands in for the program's folder.
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

bool ReplaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::random_device rd;
    auto tmp = path;
    tmp += ".tmp" + std::to_string(rd());
    // The temporary file sits in the target's folder so that the rename stays within one file
    // system. O_EXCL makes the call fail rather than reuse a file that already has this name.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is tried again; a short one continues from done.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { ok = false; break; }
        done += static_cast<std::size_t>(n);
    }
    // The data is flushed before the rename, so that the final name does not come to point at
    // contents not yet on disk. Close runs even after a failure, and its own error also prevents
    // the rename.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

std::string LoadStringId(unsigned id) {
    static std::once_flag once;
    static std::map<unsigned, std::string> table;
    // Runs once even when several threads ask together; afterwards the table is only read, so
    // lookups need no lock. Each line holds a decimal id, a tab and the text, and lines of another
    // shape are skipped.
    std::call_once(once, [] {
        for (const auto& name : ListResources("strings/")) {
            auto data = FindResource(name);
            if (!data) continue;
            std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
            std::size_t pos = 0;
            while (pos < text.size()) {
                std::size_t end = text.find('\n', pos);
                if (end == std::string_view::npos) end = text.size();
                std::string_view line = text.substr(pos, end - pos);
                pos = end + 1;
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                std::size_t tab = line.find('\t');
                if (tab == std::string_view::npos) continue;
                unsigned key = 0;
                bool digits = tab > 0;
                for (std::size_t k = 0; k < tab; ++k) {
                    if (line[k] < '0' || line[k] > '9') { digits = false; break; }
                    key = key * 10 + static_cast<unsigned>(line[k] - '0');
                }
                if (!digits) continue;
                std::string value;
                for (std::size_t k = tab + 1; k < line.size(); ++k) {
                    // Backslash n and t become newline and tab, and any other escaped character
                    // stands for itself, so a doubled backslash gives one. A lone backslash at the
                    // line's end is kept.
                    if (line[k] == '\\' && k + 1 < line.size()) {
                        char e = line[++k];
                        value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    } else {
                        value += line[k];
                    }
                }
                // emplace does not overwrite, so the first text read for an id wins.
                table.emplace(key, std::move(value));
            }
        }
    });
    auto it = table.find(id);
    return it == table.end() ? std::string() : it->second;
}

}  // namespace ly::shim
