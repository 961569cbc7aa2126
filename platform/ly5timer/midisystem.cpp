// The ports of the MIDI system through RtMidi: the ALSA sequencer where it opens, else a running
// JACK server. RtMidi's JACK side crashes without a server, so a server is probed first.
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/ly5timer/devices.h"

namespace ly5 {
namespace {

// Our own clients (their ports are never listed).
const char kClientName[] = "lyrano-timer";

// The MIDI system the devices were last listed from.
std::atomic<RtMidi::Api> g_listedApi{RtMidi::UNSPECIFIED};

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietJack(const char*) {}
// Once this is set, RtMidi calls it instead of throwing, so a later failure shows only in results
// such as isPortOpen(). The RtMidi constructors run before it can be set and may still throw,
// hence the try blocks.
void QuietRtMidi(RtMidiError::Type, const std::string&, void*) {}

bool AlsaSequencerOpens() {
    snd_lib_error_set_handler(&QuietAlsa);
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) != 0) return false;
    snd_seq_close(seq);
    return true;
}

RtMidi::Api ChooseApi() {
    if (AlsaSequencerOpens()) return RtMidi::LINUX_ALSA;
    if (JackServerRuns()) return RtMidi::UNIX_JACK;
    return RtMidi::UNSPECIFIED;
}

// A prefix test: rfind from position 0 can match only at the start, so "lyrano-timer:out" is ours
// and "my lyrano-timer" is not.
bool IsOwnPort(const std::string& name) { return name.rfind(kClientName, 0) == 0; }

// The index of the port called NAME among the ports of MIDI, or -1.
int FindPort(RtMidi& midi, const std::string& name) {
    // Port numbers shift as devices come and go, so a port is looked up by name at each open. Of
    // several with the same name the first is taken.
    const unsigned n = midi.getPortCount();
    for (unsigned i = 0; i < n; ++i)
        if (midi.getPortName(i) == name) return static_cast<int>(i);
    return -1;
}

class MidiSystemOutput : public OutputDevice {
public:
    MidiSystemOutput(RtMidi::Api api, std::string name) : OutputDevice(std::move(name)), api_(api) {}
    // Closing must happen here: once the base destructor runs, a virtual call can no longer reach
    // DoClose of this class.
    ~MidiSystemOutput() override { Close(); }
    bool InMidiSystem() const override { return true; }

    // The two times are ignored and the message goes out at once, so the caller must call when it
    // is due. The status is the lowest byte: 0x643C90 with length 3 goes out as 90 3C 64. A word
    // of length 0 is dropped.
    void Send(std::uint32_t word, Nanos, Nanos) override {
        const int n = ShortMessageLength(word);
        if (n == 0 || !out_) return;
        const unsigned char bytes[3] = {static_cast<unsigned char>(word),
                                        static_cast<unsigned char>(word >> 8),
                                        static_cast<unsigned char>(word >> 16)};
        try {
            out_->sendMessage(bytes, static_cast<size_t>(n));
        } catch (const RtMidiError&) {
        }
    }

protected:
    // The client is built in a local and moved to out_ only when the port is open, so a failed
    // open leaves out_ untouched.
    bool DoOpen() override {
        try {
            auto out = std::make_unique<RtMidiOut>(api_, kClientName);
            out->setErrorCallback(&QuietRtMidi, nullptr);
            const int index = FindPort(*out, Name());
            if (index < 0) return false;
            out->openPort(static_cast<unsigned>(index), "out");
            if (!out->isPortOpen()) return false;
            // A JACK connection takes effect from a later process cycle: what is sent before
            // then is lost. Give it a few cycles once, when the port opens.
            if (api_ == RtMidi::UNIX_JACK) std::this_thread::sleep_for(std::chrono::milliseconds(60));
            out_ = std::move(out);
            return true;
        } catch (const RtMidiError&) {
            return false;
        }
    }
    void DoClose() override { out_.reset(); }

private:
    RtMidi::Api api_;
    std::unique_ptr<RtMidiOut> out_;
};

class MidiSystemInput : public InputDevice {
public:
    MidiSystemInput(RtMidi::Api api, std::string name) : InputDevice(std::move(name)), api_(api) {}
    // in_ must be gone before the object is, because RtMidi's callback holds a raw pointer to it.
    ~MidiSystemInput() override { Close(); }
    bool InMidiSystem() const override { return true; }

protected:
    bool DoOpen() override {
        try {
            auto in = std::make_unique<RtMidiIn>(api_, kClientName, 1024);
            in->setErrorCallback(&QuietRtMidi, nullptr);
            const int index = FindPort(*in, Name());
            if (index < 0) return false;
            // The arguments stand for system exclusive, timing and active sensing; RtMidi ignores
            // all three by default, so timing has to be let through explicitly.
            in->ignoreTypes(true, false, true);  // timing clock drives an external clock
            // Set before the port opens, so that no early message lands in RtMidi's own queue,
            // which nothing here reads.
            in->setCallback(&MidiSystemInput::Received, this);
            in->openPort(static_cast<unsigned>(index), "in");
            if (!in->isPortOpen()) return false;
            in_ = std::move(in);
            return true;
        } catch (const RtMidiError&) {
            return false;
        }
    }
    void DoClose() override { in_.reset(); }

private:
    // RtMidi calls this from its own thread. Bytes are packed lowest first, the reverse of
    // MidiSystemOutput::Send: 90 3C 64 becomes 0x643C90. Empty messages and those over three bytes
    // are dropped.
    static void Received(double, std::vector<unsigned char>* message, void* self) {
        if (!message || message->empty() || message->size() > 3) return;
        std::uint32_t word = 0;
        for (size_t i = 0; i < message->size(); ++i)
            word |= static_cast<std::uint32_t>((*message)[i]) << (8 * i);
        if (ShortMessageLength(word) == 0) return;
        static_cast<MidiSystemInput*>(self)->Deliver(word);
    }

    RtMidi::Api api_;
    std::unique_ptr<RtMidiIn> in_;
};

// Lists the ports with an RtMidi pair of its own.
class RtMidiWatch : public MidiSystemWatch {
public:
    explicit RtMidiWatch(RtMidi::Api api) : out_(api, kClientName), in_(api, kClientName) {
        out_.setErrorCallback(&QuietRtMidi, nullptr);
        in_.setErrorCallback(&QuietRtMidi, nullptr);
    }

    // On false the lists may be partly filled. Our own ports and empty names are not filtered out
    // here, unlike in ListMidiSystemDevices.
    bool Ports(std::vector<std::string>& outputs, std::vector<std::string>& inputs) override {
        try {
            outputs.clear();
            inputs.clear();
            for (unsigned i = 0, n = out_.getPortCount(); i < n; ++i) outputs.push_back(out_.getPortName(i));
            for (unsigned i = 0, n = in_.getPortCount(); i < n; ++i) inputs.push_back(in_.getPortName(i));
            return true;
        } catch (const RtMidiError&) {
            return false;
        }
    }

private:
    RtMidiOut out_;
    RtMidiIn in_;
};

}  // namespace

// Watches the system of the last listing instead of choosing anew, so its port names come from the
// same system as the listed devices. Null when no system was listed, the JACK server has stopped
// or RtMidi throws.
std::unique_ptr<MidiSystemWatch> CreateMidiSystemWatch() {
    const RtMidi::Api api = g_listedApi.load();
    if (api == RtMidi::UNSPECIFIED || (api == RtMidi::UNIX_JACK && !JackServerRuns())) return nullptr;
    try {
        return std::make_unique<RtMidiWatch>(api);
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

bool JackServerRuns() {
    // libjack's client setup keeps process-wide state: probes from two threads at once must not
    // overlap.
    static std::mutex probe;
    const std::lock_guard<std::mutex> hold(probe);
    jack_set_error_function(&QuietJack);
    jack_set_info_function(&QuietJack);
    jack_status_t status{};
    // JackNoStartServer keeps the probe from launching a server just by asking.
    jack_client_t* client = jack_client_open("lyrano-timer-probe", JackNoStartServer, &status);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

// Appends to both lists, so entries already there stay in front. A device gets only the system and
// its port name, and makes a client of its own when it opens. If RtMidi throws midway, the ports
// added until then are kept.
void ListMidiSystemDevices(std::vector<std::unique_ptr<OutputDevice>>& outputs,
                           std::vector<std::unique_ptr<InputDevice>>& inputs) {
    const RtMidi::Api api = ChooseApi();
    g_listedApi.store(api);
    if (api == RtMidi::UNSPECIFIED) return;
    try {
        RtMidiOut out(api, kClientName);
        out.setErrorCallback(&QuietRtMidi, nullptr);
        for (unsigned i = 0, n = out.getPortCount(); i < n; ++i) {
            std::string name = out.getPortName(i);
            if (!name.empty() && !IsOwnPort(name))
                outputs.push_back(std::make_unique<MidiSystemOutput>(api, name));
        }
        RtMidiIn in(api, kClientName);
        in.setErrorCallback(&QuietRtMidi, nullptr);
        for (unsigned i = 0, n = in.getPortCount(); i < n; ++i) {
            std::string name = in.getPortName(i);
            if (!name.empty() && !IsOwnPort(name))
                inputs.push_back(std::make_unique<MidiSystemInput>(api, name));
        }
    } catch (const RtMidiError&) {
    }
}

}  // namespace ly5
