/*
 * Registers a file type with the desktop for the current user by writing a MIME package and a
 * desktop entry under the user's data folder. The template overload splits a string resource into
 * a FileTypeRegistration and passes it to ly::RegisterFileType, which builds both texts and writes
 * them only where they differ from what is on disk. When either file changed, UpdateCaches calls
 * the hook or runs the desktop's tools, normally on a detached thread. Both files carry the same
 * type name from MimeTypeName, which is what ties the program to the file type.
 */
#include "platform/file_types.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "platform/stringtable.h"

extern char** environ;

namespace ly {

namespace {

// Only letters, digits and "-_.+" in a name that becomes part of a file and type name.
std::string SafeName(std::string_view name) {
    std::string out;
    for (char c : name) {
        // Slashes, spaces and each byte of a non-ASCII character become '_', so "a/b" gives "a_b"
        // and cannot name another folder.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.' || c == '+';
        out += ok ? c : '_';
    }
    return out;
}

// A string value of a desktop entry: no line breaks, backslashes doubled.
std::string DesktopValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

// One argument of an Exec line: quoted, with '"', '`', '$' and '\\' escaped and '%' doubled.
std::string ExecArgument(std::string_view arg) {
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        // A single '%' would start a field code such as %f, so it is written twice.
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

std::string PackagePath(const std::string& data, const FileTypeRegistration& reg) {
    return JoinPath(data, "mime/packages/lyrano-" + SafeName(reg.typeName) + ".xml");
}

std::string EntryPath(const std::string& data, const FileTypeRegistration& reg) {
    return JoinPath(data, "applications/lyrano-" + SafeName(reg.typeName) + ".desktop");
}

// Writes TEXT to PATH unless it already holds it. *CHANGED tells whether it wrote.
bool WriteIfChanged(const std::string& path, const std::string& text, bool* changed) {
    *changed = false;
    // Identical text counts as success with *changed left false, which lets RegisterFileType leave
    // the caches alone.
    if (auto old = ReadFileBytes(path, text.size() + 1);
        old && std::string_view(reinterpret_cast<const char*>(old->data()), old->size()) == text)
        return true;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec || !AtomicWriteFile(path, text)) return false;
    *changed = true;
    return true;
}

// A program (its whole path) with its arguments, ready to be started from any thread.
struct ToolRun {
    std::string program;  // its whole path
    std::vector<std::string> args;
};

// PROGRAM found on the search path, or "" when it is not there.
std::string FindOnSearchPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // An empty part, as in "/a::/b", would mean the current folder and is passed over.
        if (folder.empty()) continue;
        const std::string candidate = JoinPath(folder, program);
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Runs each tool in turn and waits for it, quiet on failure, with the environment ENV.
void RunTools(const std::vector<ToolRun>& tools, const std::vector<std::string>& env) {
    std::vector<char*> envp;
    // envp and argv only point into the strings of env and tools, so those must outlive the call;
    // both arrays need the closing null.
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    for (const ToolRun& tool : tools) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(tool.program.c_str()));
        for (const std::string& a : tool.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawn(&pid, tool.program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            // Waiting reaps the child and keeps the tools in order; a signal that interrupts
            // waitpid must not end the wait early.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        posix_spawn_file_actions_destroy(&actions);
    }
}

// The desktop's tools bring its caches up to date on a thread of their own: the program does
// not wait for them. They are found, and the environment is copied, on the calling thread.
void UpdateCaches(const std::string& data) {
    // A hook replaces the tools entirely: nothing is searched for or started.
    if (auto hook = GetService<DesktopCacheUpdateService>()) {
        hook(data);
        return;
    }
    std::vector<ToolRun> tools;
    const std::pair<const char*, const char*> wanted[] = {{"update-mime-database", "mime"},
                                                          {"update-desktop-database", "applications"}};
    for (const auto& [program, folder] : wanted)
        if (std::string found = FindOnSearchPath(program); !found.empty())
            tools.push_back({std::move(found), {JoinPath(data, folder)}});
    if (tools.empty()) return;
    // environ is shared and another thread may change it later, so the strings are copied before
    // the new thread starts.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    try {
        // The captures are copies: the detached thread can outlive this call, and the originals
        // are still whole for the fallback when no thread can be started.
        std::thread([tools, env] { RunTools(tools, env); }).detach();
    } catch (const std::system_error&) {
        RunTools(tools, env);
    }
}

}  // namespace

std::string MimeTypeName(const FileTypeRegistration& reg) {
    return "application/x-" + SafeName(reg.typeName);
}

std::string MimePackageText(const FileTypeRegistration& reg) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    s += "  <mime-type type=\"" + XmlEscaped(MimeTypeName(reg)) + "\">\n";
    s += "    <comment>" + XmlEscaped(reg.description) + "</comment>\n";
    // The extension must bring its own dot: ".abc" gives "*.abc". An empty one would give "*", a
    // pattern for every file.
    if (!reg.extension.empty()) s += "    <glob pattern=\"*" + XmlEscaped(reg.extension) + "\"/>\n";
    s += "  </mime-type>\n</mime-info>\n";
    return s;
}

std::string DesktopEntryText(const FileTypeRegistration& reg) {
    std::string s = "[Desktop Entry]\nType=Application\n";
    s += "Name=" + DesktopValue(ApplicationTitle()) + "\n";
    s += "Comment=" + DesktopValue(reg.description) + "\n";
    // Two layers of escaping, in this order: a '$' in the path becomes \$ as an Exec argument,
    // then \\$ as an entry value. The %f is added afterwards so that its '%' stays single.
    s += "Exec=" + DesktopValue(ExecArgument(reg.programPath)) + " %f\n";
    s += "MimeType=" + MimeTypeName(reg) + ";\n";
    s += "NoDisplay=true\nTerminal=false\n";
    return s;
}

std::string GetDesktopDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute path is accepted; a relative value falls through to the default under the
    // home folder.
    if (xdg && xdg[0] == '/') return xdg;
    return JoinPath(GetHomeFolder(), ".local/share");
}

bool RegisterFileType(const FileTypeRegistration& reg) {
    if (reg.typeName.empty()) return false;
    const std::string data = GetDesktopDataFolder();
    bool packageChanged = false, entryChanged = false;
    // The entry is written only if the package went well. The caches are refreshed even when the
    // entry then fails, because the package may have changed.
    const bool ok = WriteIfChanged(PackagePath(data, reg), MimePackageText(reg), &packageChanged) &&
                    WriteIfChanged(EntryPath(data, reg), DesktopEntryText(reg), &entryChanged);
    if (packageChanged || entryChanged) UpdateCaches(data);
    return ok;
}

}  // namespace ly

bool RegisterFileType(UINT templateId, int iconIndex, const char* newFileName) {
    std::optional<std::string> text = ly::LoadStringById(templateId);
    if (!text) return false;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text->find('\n', start);
        parts.push_back(text->substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    ly::FileTypeRegistration reg;
    // Parts count from 0: in "A\nB\nC\nD\n.abc\nT\nText" the extension is ".abc", the type name
    // "T" and the description "Text".
    reg.extension = part(4);
    reg.typeName = part(5);
    if (reg.typeName.empty()) return false;
    // Only a missing seventh part falls back to the type name; an empty one stays empty.
    reg.description = parts.size() > 6 ? part(6) : reg.typeName;
    reg.programPath = ly::GetModuleFilePath();
    return ly::RegisterFileType(reg);
}
