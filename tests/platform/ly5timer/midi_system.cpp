/*
 * Gives tests live virtual MIDI ports through RtMidi, on the ALSA sequencer or on a JACK server
 * run for the test. Start has to succeed first, because it picks the API that the ports are then
 * opened with. Sinks and sources are kept by client name. Incoming messages reach OnReceived
 * through RtMidi's callback and pile up in their sink until Received copies them out under the
 * same mutex.
 */
#include "tests/platform/ly5timer/midi_system.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace lytest {

std::optional<std::string> ProgramOutput(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or read would never see the end of the
    // output and would block.
    close(fds[1]);
    std::string text;
    if (rc == 0) {
        char buf[4096];
        // Reads to the end before waitpid: a child that fills the pipe would otherwise block while
        // the parent waits for it.
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (rc != 0) return std::nullopt;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal or with a non-zero status gives nothing, even if it wrote some
    // output.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

bool HaveProgram(const std::string& name) {
    return ProgramOutput({"sh", "-c", "command -v " + name}).has_value();
}

namespace {
void QuietJack(const char*) {}
}  // namespace

MidiSystem::~MidiSystem() {
    // The ports close while the server they belong to is still running.
    sinks_.clear();
    sources_.clear();
    // The id stays 0 when no server was started, and kill with 0 would signal the test's own
    // process group.
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
        unsetenv("JACK_DEFAULT_SERVER");
    }
}

std::string MidiSystem::Start() {
    snd_seq_t* seq = nullptr;
    if (access("/dev/snd/seq", R_OK | W_OK) == 0 &&
        snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) == 0) {
        // The sequencer was opened only to see that it works.
        snd_seq_close(seq);
        api_ = RtMidi::LINUX_ALSA;
        return {};
    }
    if (!HaveProgram("jackd")) return "neither an ALSA sequencer nor jackd is available";
    // The process id keeps servers of test runs side by side apart.
    const std::string name = "lyrano-test-" + std::to_string(getpid());
    std::vector<std::string> args = {"jackd", "-n",    name, "--no-realtime", "-d", "dummy",
                                     "-r",    "48000", "-p", "1024"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&server_, "jackd", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return "jackd cannot be started";
    // Clients find the server through this variable, so it is set before the probe and before
    // RtMidi opens a port.
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    if (!WaitForJack()) return "the JACK server did not come up";
    api_ = RtMidi::UNIX_JACK;
    return {};
}

std::string MidiSystem::OpenSink(const std::string& client) {
    auto sink = std::make_unique<Sink>();
    try {
        sink->in = std::make_unique<RtMidiIn>(api_, client);
        // The callback gets the heap address of the sink, which stays the same when the pointer
        // moves into the map below.
        sink->in->setCallback(&MidiSystem::OnReceived, sink.get());
        sink->in->openVirtualPort("sink");
    } catch (const RtMidiError& e) {
        return "cannot open a port to listen on: " + e.getMessage();
    }
    sinks_[client] = std::move(sink);
    return {};
}

void MidiSystem::CloseSink(const std::string& client) { sinks_.erase(client); }

std::string MidiSystem::OpenSource(const std::string& client) {
    try {
        auto out = std::make_unique<RtMidiOut>(api_, client);
        out->openVirtualPort("source");
        sources_[client] = std::move(out);
    } catch (const RtMidiError& e) {
        return "cannot open a port to send from: " + e.getMessage();
    }
    return {};
}

void MidiSystem::CloseSource(const std::string& client) { sources_.erase(client); }

bool MidiSystem::Send(const std::string& client, const std::vector<unsigned char>& message) {
    auto it = sources_.find(client);
    if (it == sources_.end()) return false;
    try {
        it->second->sendMessage(&message);
    } catch (const RtMidiError&) {
        return false;
    }
    return true;
}

std::vector<std::vector<unsigned char>> MidiSystem::Received(const std::string& client) {
    auto it = sinks_.find(client);
    if (it == sinks_.end()) return {};
    // RtMidi calls back on its own thread, so the list is copied under the lock.
    std::lock_guard lock(it->second->mutex);
    return it->second->received;
}

bool MidiSystem::WaitForJack() {
    jack_set_error_function(&QuietJack);
    jack_set_info_function(&QuietJack);
    // Up to 100 tries with 50 ms between them, so about 5 seconds at least before giving up.
    for (int i = 0; i < 100; ++i) {
        jack_status_t status{};
        // JackNoStartServer keeps the probe from launching a server of its own.
        if (jack_client_t* c = jack_client_open("lyrano-test-probe", JackNoStartServer, &status)) {
            jack_client_close(c);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void MidiSystem::OnReceived(double, std::vector<unsigned char>* message, void* sink) {
    auto* s = static_cast<Sink*>(sink);
    std::lock_guard lock(s->mutex);
    s->received.push_back(*message);
}

}  // namespace lytest
