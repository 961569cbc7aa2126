"""Prints Standard MIDI Files as another program reads them (the mido library): for each file a
header line, then one line per message: track, absolute tick, message bytes in hex. With
--headers only the header lines."""
import sys

import mido

args = sys.argv[1:]
headers_only = args[:1] == ["--headers"]
for path in args[1:] if headers_only else args:
    f = mido.MidiFile(path)
    print("format %d division %d tracks %d" % (f.type, f.ticks_per_beat, len(f.tracks)))
    if headers_only:
        continue
    for index, track in enumerate(f.tracks):
        tick = 0
        for message in track:
            tick += message.time
            print("%d %d %s" % (index, tick, " ".join("%02X" % b for b in message.bytes())))
