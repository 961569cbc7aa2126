#pragma once
// MIDI devices of the timer library: output devices (the software synth, the MIDI ports of the
// running MIDI system, or fakes for tests) and input devices.
//
// Open and Close run outside the engine's lock; Send runs under it, only on an open device.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ly5 {

// Nanoseconds on the library's clock.
using Nanos = std::int64_t;

// Bytes of the short message WORD (status | data1 << 8 | data2 << 16): 1 to 3, 0 for a word that
// is no complete short message (no status byte, system exclusive).
int ShortMessageLength(std::uint32_t word);

class OutputDevice {
public:
    explicit OutputDevice(std::string name) : name_(std::move(name)) {}
    virtual ~OutputDevice() = default;
    OutputDevice(const OutputDevice&) = delete;
    OutputDevice& operator=(const OutputDevice&) = delete;

    const std::string& Name() const { return name_; }
    bool IsOpen() const { return open_.load(std::memory_order_acquire); }
    // Opens the device (again a no-op when open); false when it cannot be used.
    bool Open();
    // Closes it. The caller has made sure nothing sends any more.
    void Close();
    // Stops it being used (IsOpen is false from now on) without closing it yet: under the
    // engine's lock, so that Close can follow outside it.
    void Detach();
    // Whether it is a port of the MIDI system (which may go away while open).
    virtual bool InMidiSystem() const { return false; }
    // Sends a short message that was due at clock time DUE; it is clock time NOW.
    virtual void Send(std::uint32_t word, Nanos due, Nanos now) = 0;
    // Output levels 0..1 for the left and right side (devices with a volume).
    virtual void SetLevels(float left, float right) {}
    // Lets a device that renders along the clock catch up with NOW.
    virtual void AdvanceTo(Nanos now) {}

protected:
    virtual bool DoOpen() = 0;
    virtual void DoClose() = 0;

private:
    std::string name_;
    std::atomic<bool> open_{false};
    std::atomic<bool> detached_{false};
};

class InputDevice {
public:
    // Receives a short message (status | data1 << 8 | data2 << 16) from the device's thread.
    using Sink = std::function<void(std::uint32_t word)>;

    explicit InputDevice(std::string name) : name_(std::move(name)) {}
    virtual ~InputDevice() = default;
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    const std::string& Name() const { return name_; }
    bool IsOpen() const { return open_.load(std::memory_order_acquire); }
    bool Open(Sink sink);
    // Closes it and waits until no call to the sink is running.
    void Close();
    virtual bool InMidiSystem() const { return false; }

protected:
    virtual bool DoOpen() = 0;
    virtual void DoClose() = 0;
    // Passes a message on to the sink while the device is open.
    void Deliver(std::uint32_t word);

private:
    std::string name_;
    std::atomic<bool> open_{false};
    std::mutex sinkMutex_;
    Sink sink_;
};

// A fake output that keeps what it is sent, with the clock times in microseconds.
class FakeOutput : public OutputDevice {
public:
    struct Sent {
        std::int64_t dueUs;
        std::int64_t timeUs;
        std::uint32_t word;
    };
    explicit FakeOutput(std::string name) : OutputDevice(std::move(name)) {}
    void Send(std::uint32_t word, Nanos due, Nanos now) override;
    // The first MAX messages not taken yet.
    std::vector<Sent> Take(size_t max);

protected:
    bool DoOpen() override { return true; }
    void DoClose() override {}

private:
    std::mutex mutex_;
    std::vector<Sent> sent_;
};

// A fake input: Inject delivers a message as if the device had received it.
class FakeInput : public InputDevice {
public:
    explicit FakeInput(std::string name) : InputDevice(std::move(name)) {}
    bool Inject(std::uint32_t word);

protected:
    bool DoOpen() override { return true; }
    void DoClose() override {}
};

// The software synth (a General MIDI SoundFont played by FluidSynth), or null when no
// SoundFont is installed.
std::unique_ptr<OutputDevice> CreateSynthDevice();
// Whether DEVICE is the software synth.
bool IsSynthDevice(const OutputDevice* device);
// The synth renders into a WAV file along the clock from NOW on, instead of playing through an
// audio device. With an empty path: renders TAILMS more milliseconds and finishes the file.
bool SynthRenderToFile(OutputDevice* synth, const std::string& path, Nanos now, int tailMs);

// Whether a JACK server runs (never starts one).
bool JackServerRuns();

// The FluidSynth audio drivers of the sound systems that are there, in the order to try them:
// PulseAudio (or PipeWire's server for it), a running JACK server, ALSA devices. Empty on a
// machine without sound.
std::vector<const char*> AudioDrivers();
// FluidSynth logs nothing.
void QuietFluidSynth();

// The ports of the running MIDI system (ALSA sequencer, else a running JACK server); none when
// neither is there.
void ListMidiSystemDevices(std::vector<std::unique_ptr<OutputDevice>>& outputs,
                           std::vector<std::unique_ptr<InputDevice>>& inputs);

// Asks the MIDI system the devices were last listed from which ports it has now. It keeps
// its own connection: make it, use it and destroy it on one thread.
class MidiSystemWatch {
public:
    virtual ~MidiSystemWatch() = default;
    // The names of the ports there are to send to and to listen to; false when the MIDI
    // system could not be asked.
    virtual bool Ports(std::vector<std::string>& outputs, std::vector<std::string>& inputs) = 0;
};
// Null when no MIDI system devices were listed or the MIDI system is not there.
std::unique_ptr<MidiSystemWatch> CreateMidiSystemWatch();

}  // namespace ly5
