#pragma once
// The 32-bit words the program hands to the timer library's MidiMessage: short MIDI messages
// with a port number, and private command words (command 0x81 and above in bits 24-31, the
// payload in bits 0-23); and the numbering of ports and port masks.
//
// Ports: the MIDI mapper (device -1) is port 0, device d is port d + 1. A port mask has bit
// (device + 1) per device, bit 0 for the mapper; input devices use the same bits.
#include <cstdint>

#include "platform/ly5timer/ly5timer.h"

// ---- Packers

// command << 24 | value (24 bits)
constexpr DWORD PackCommandWord(DWORD command, DWORD value) { return command << 24 | (value & 0xFFFFFF); }
// command << 24 | (value & 0xFFFF) << 8
constexpr DWORD PackCommand16(DWORD command, int value) {
    return command << 24 | (static_cast<DWORD>(value) & 0xFFFF) << 8;
}
// command << 24 | (port & 0x7F) << 16 | value (16 bits)
constexpr DWORD PackPortCommand(DWORD command, int port, int value) {
    return command << 24 | (static_cast<DWORD>(port) & 0x7F) << 16 | (static_cast<DWORD>(value) & 0xFFFF);
}
// command << 24 | (port & 0x7F) << 16 | (channel & 0xF) << 12 | value (12 bits)
constexpr DWORD PackChannelCommand(DWORD command, int port, int channel, int value) {
    return command << 24 | (static_cast<DWORD>(port) & 0x7F) << 16 |
           (static_cast<DWORD>(channel) & 0xF) << 12 | (static_cast<DWORD>(value) & 0xFFF);
}
// command << 24 | (a & 0xFFF) << 12 | (b & 0xFFF)
constexpr DWORD PackPortCommand12(DWORD command, int a, int b) {
    return command << 24 | (static_cast<DWORD>(a) & 0xFFF) << 12 | (static_cast<DWORD>(b) & 0xFFF);
}
// (port & 0x7F) << 4 | (channel & 0xF): the key of a port's channel inside PackPortCommand12.
constexpr int PackPortChannelKey(int port, int channel) { return (port & 0x7F) << 4 | (channel & 0xF); }

// ---- Command words

// 0x81: the state flags of an instrument's channel (4 pan kept, 2 volume kept, 0x80 silenced).
constexpr DWORD ChannelStateCommand(int port, int channel, int flags) {
    return PackChannelCommand(LY5CMD_CHANNEL_STATE, port, channel, flags);
}
// 0x82: a channel's transposition, and the general transposition of every port.
constexpr DWORD ChannelTranspositionCommand(int port, int channel, int semitones) {
    return PackChannelCommand(LY5CMD_TRANSPOSE, port, channel, semitones);
}
constexpr DWORD GeneralTranspositionCommand(int semitones) {
    return PackPortCommand12(LY5CMD_TRANSPOSE, 0xFFF, semitones);
}
// 0x88: ticks per quarter note in bits 10-23.
constexpr DWORD TimeBaseCommand(int ticksPerQuarter) {
    return PackCommandWord(LY5CMD_TIME_BASE, static_cast<DWORD>(ticksPerQuarter) << 10);
}
// 0x89: microseconds per quarter note (sent with the tick it applies from, -1: at once).
constexpr DWORD TempoCommand(DWORD usPerQuarter) { return PackCommandWord(LY5CMD_TEMPO, usPerQuarter); }
// 0x93: a time signature, the denominator as a power of two.
constexpr DWORD TimeSignatureCommand(int numerator, int log2Denominator) {
    return PackCommandWord(LY5CMD_TIME_SIGNATURE,
                           (static_cast<DWORD>(numerator) << 8 | static_cast<DWORD>(log2Denominator)) << 8);
}
// 0x96: the clock jumps to a tick (a loop's start).
constexpr DWORD JumpCommand(DWORD tick) { return PackCommandWord(LY5CMD_JUMP, tick); }
// 0x9C: an instrument moved from one port's channel to another.
constexpr DWORD MoveChannelCommand(int oldPort, int oldChannel, int newPort, int newChannel) {
    return PackPortCommand12(LY5CMD_MOVE_CHANNEL, PackPortChannelKey(oldPort, oldChannel),
                             PackPortChannelKey(newPort, newChannel));
}
// 0x9D: the balance, two percentages (left in bits 12-23, right in bits 0-11); sent with mask -1.
constexpr DWORD BalanceCommand(int leftPercent, int rightPercent) {
    return PackPortCommand12(LY5CMD_BALANCE, leftPercent, rightPercent);
}
// 0x9E: a note word of the PC keyboard taken as MIDI input, on channel 9 (the drums).
constexpr DWORD KeyboardInputCommand(DWORD noteWord) {
    return PackCommandWord(LY5CMD_INPUT, (noteWord & 0xFFFFF0) | 9);
}
// 0x98: back to the starting setup.
constexpr DWORD ResetCommand() { return PackCommandWord(LY5CMD_RESET, 0); }

// ---- Ports

// The port number of output device DEVICE (-1: the mapper).
constexpr int PortNumber(int device) { return device + 1; }
// The mask bit of DEVICE: 1 for the mapper, else 1 << (device + 1); 0 for a device the 32 bits
// cannot hold.
constexpr DWORD PortMaskBit(int device) { return device >= -1 && device < 31 ? 1u << (device + 1) : 0; }
constexpr DWORD PortMaskOf(int device) { return PortMaskBit(device); }
// Whether MASK holds DEVICE (bit 0 for the mapper).
constexpr bool PortMaskHas(int device, DWORD mask) { return (mask & PortMaskBit(device)) != 0; }
// Whether bit device + 1 of MASK is set.
constexpr bool PortBitIsSet(int device, DWORD mask) { return (mask & PortMaskBit(device)) != 0; }

// ---- Sending

// Sends a port's two levels (0x83, 0x84) and its volume percentage (0x85).
void SendPortLevels(int port, unsigned levelA, unsigned levelB);
// Sends 0x91 with the selector, then 0x92 with the options; nothing without MidiMessage.
void SendRecordOptionWords(int selector, int options);
// Sends 0x97 with the port and channel that take thru while recording; nothing without
// MidiMessage.
void SendRecordThruTarget(int port, int channel);
