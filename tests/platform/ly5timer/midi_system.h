#pragma once
// A MIDI system with ports the test listens on: the ALSA sequencer where it opens, else a
// private JACK server with a dummy driver, started here and stopped at the end.
#include <rtmidi/RtMidi.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lytest {

// Runs a program with ARGS (no shell) and returns what it wrote on stdout and stderr, or
// nothing when it cannot be started or fails.
std::optional<std::string> ProgramOutput(const std::vector<std::string>& args);
bool HaveProgram(const std::string& name);

class MidiSystem {
public:
    MidiSystem() = default;
    ~MidiSystem();
    MidiSystem(const MidiSystem&) = delete;
    MidiSystem& operator=(const MidiSystem&) = delete;

    // Empty when ready; otherwise why not.
    std::string Start();
    // Whether it is the private JACK server (which also carries audio).
    bool IsJack() const { return api_ == RtMidi::UNIX_JACK; }
    // Opens the port "sink" of a client called CLIENT to listen on; empty when open, otherwise why not.
    std::string OpenSink(const std::string& client);
    // Closes it: the port leaves the MIDI system.
    void CloseSink(const std::string& client);
    // Opens the port "source" of a client called CLIENT to send from; empty when open.
    std::string OpenSource(const std::string& client);
    void CloseSource(const std::string& client);
    // Sends MESSAGE from the source of CLIENT; false when it has none or the sending fails.
    bool Send(const std::string& client, const std::vector<unsigned char>& message);
    // What the sink of CLIENT received so far.
    std::vector<std::vector<unsigned char>> Received(const std::string& client);

private:
    struct Sink {
        std::unique_ptr<RtMidiIn> in;
        std::mutex mutex;
        std::vector<std::vector<unsigned char>> received;
    };
    static void OnReceived(double, std::vector<unsigned char>* message, void* sink);
    bool WaitForJack();

    RtMidi::Api api_ = RtMidi::UNSPECIFIED;
    pid_t server_ = 0;
    std::map<std::string, std::unique_ptr<Sink>> sinks_;
    std::map<std::string, std::unique_ptr<RtMidiOut>> sources_;
};

}  // namespace lytest
