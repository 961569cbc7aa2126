/*
 * Tracks the open state of MIDI devices around the DoOpen and DoClose of their subclasses, and
 * sizes short messages. An output can be detached first and closed later; an input holds its
 * sink's mutex during each delivery, so Close can wait for a running call. The fakes record or
 * inject messages for tests.
 */
#include "platform/ly5timer/devices.h"

#include <algorithm>

namespace ly5 {

int ShortMessageLength(std::uint32_t word) {
    const unsigned status = word & 0xFF;
    if (status < 0x80) return 0;
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0:
            return 2;
        case 0xF0:
            break;
        default:
            return 3;
    }
    switch (status) {
        case 0xF1:
        case 0xF3:
            return 2;
        case 0xF2:
            return 3;
        case 0xF0:
        case 0xF7:
            return 0;
        default:
            return 1;
    }
}

bool OutputDevice::Open() {
    if (IsOpen()) return true;
    if (detached_.exchange(false)) DoClose();
    if (!DoOpen()) return false;
    open_.store(true, std::memory_order_release);
    return true;
}

void OutputDevice::Close() {
    const bool detached = detached_.exchange(false);
    // Detach clears open_ but leaves the closing due, so either flag leads to DoClose and a second
    // Close does nothing.
    if (!open_.exchange(false) && !detached) return;
    DoClose();
}

void OutputDevice::Detach() {
    if (open_.exchange(false)) detached_.store(true);
}

bool InputDevice::Open(Sink sink) {
    if (IsOpen()) return true;
    {
        std::lock_guard lock(sinkMutex_);
        sink_ = std::move(sink);
    }
    // Set before DoOpen so that messages arriving during it are not dropped; a failed DoOpen is
    // still followed by DoClose.
    open_.store(true, std::memory_order_release);
    if (DoOpen()) return true;
    Close();
    return false;
}

void InputDevice::Close() {
    open_.store(false, std::memory_order_release);
    DoClose();
    std::lock_guard lock(sinkMutex_);
    sink_ = nullptr;
}

void InputDevice::Deliver(std::uint32_t word) {
    // Held while the sink runs, so a sink must not call Close on its own device: it would wait for
    // itself.
    std::lock_guard lock(sinkMutex_);
    if (IsOpen() && sink_) sink_(word);
}

void FakeOutput::Send(std::uint32_t word, Nanos due, Nanos now) {
    std::lock_guard lock(mutex_);
    sent_.push_back({due / 1000, now / 1000, word});
}

std::vector<FakeOutput::Sent> FakeOutput::Take(size_t max) {
    std::lock_guard lock(mutex_);
    const size_t n = std::min(max, sent_.size());
    std::vector<Sent> taken(sent_.begin(), sent_.begin() + static_cast<std::ptrdiff_t>(n));
    sent_.erase(sent_.begin(), sent_.begin() + static_cast<std::ptrdiff_t>(n));
    return taken;
}

bool FakeInput::Inject(std::uint32_t word) {
    if (!IsOpen()) return false;
    Deliver(word);
    return true;
}

}  // namespace ly5
