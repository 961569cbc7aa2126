/*
 * Packs port levels and recording settings into command words and hands each one to the timer
 * library.
 */
#include "midi/performance/command_words.h"

#include <algorithm>

#include "midi/performance/midi_library.h"

// Levels are limited first because the packer keeps only 16 bits: 0x10000 would otherwise go out
// as 0.
void SendPortLevels(int port, unsigned levelA, unsigned levelB) {
    levelA = std::min(levelA, 0xFFFFu);
    levelB = std::min(levelB, 0xFFFFu);
    timerlib::MidiMessage(PackPortCommand(LY5CMD_LEVEL_A, port, static_cast<int>(levelA)), 0);
    timerlib::MidiMessage(PackPortCommand(LY5CMD_LEVEL_B, port, static_cast<int>(levelB)), 0);
    // The percentage follows the higher level, rounded down: 0x8000 gives 50.
    timerlib::MidiMessage(
        PackPortCommand(LY5CMD_VOLUME, port, static_cast<int>(std::max(levelA, levelB) * 100 / 0xFFFF)), 0);
}

void SendRecordOptionWords(int selector, int options) {
    timerlib::MidiMessage(PackCommand16(LY5CMD_RECORD_SELECTOR, selector), 0);
    timerlib::MidiMessage(PackCommand16(LY5CMD_RECORD_OPTIONS, options), 0);
}

void SendRecordThruTarget(int port, int channel) {
    timerlib::MidiMessage(PackChannelCommand(LY5CMD_THRU_TARGET, port, channel, 0), 0);
}
