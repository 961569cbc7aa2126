#pragma once
// What the programs that run a scorer through the shell share: a word quoted for the shell, a
// command's exit status, a file's text and the NAME=VALUE words a scorer prints.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace lytest {

// TEXT as one word of a shell command.
inline std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The exit status of COMMAND run by the shell (-1 when it did not end normally).
inline int RunShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadTextFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The NAME=VALUE words of TEXT.
inline std::map<std::string, double> ScoreWords(const std::string& text) {
    std::map<std::string, double> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        if (const auto eq = word.find('='); eq != std::string::npos)
            words[word.substr(0, eq)] = std::atof(word.c_str() + eq + 1);
    return words;
}

}  // namespace lytest
