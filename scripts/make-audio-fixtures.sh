#!/usr/bin/env bash
# Makes the small audio files the CD writer's tests read (tests/cdwriter/data/) with Debian's
# sox, sndfile-programs and id3v2 (installed when missing). The files are committed; run this
# again only to change them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/tests/cdwriter/data"
bash "$root/scripts/install-missing.sh" sox libsox-fmt-mp3 sndfile-programs id3v2 python3
mkdir -p "$out"
cd "$out"
rm -f ./*.wav ./*.mp3

# 1.1 s of a quiet tone, 44.1 kHz stereo 16 bit, with INFO tags.
sox -n -r 44100 -c 2 -b 16 tagged.wav synth 1.1 sine 440 vol 0.01
sndfile-metadata-set --str-title "Evening Song" --str-artist "The Test Choir" --str-album "Fixtures" \
  --str-copyright "(c) 2024 lyrano" --str-comment "made by sox" --str-date "2021" tagged.wav
# Exactly 1536 bytes: the 44-byte header and 373 stereo frames.
sox -n -r 44100 -c 2 -b 16 small.wav synth 0.00845805 sine 440 vol 0.01
# Mono at a rate the list shows no name for, 0.2 s.
sox -n -r 44056 -c 1 -b 16 mono44056.wav synth 0.2 sine 440 vol 0.01
# Mono MP3 at half the CD's rate, 0.5 s: decoded for burning it is resampled.
sox -n -r 22050 -c 1 -C 32 mono22050.mp3 synth 0.5 sine 440 vol 0.01
# An empty data chunk: a file without sound.
sox -n -r 44100 -c 2 -b 16 empty.wav trim 0 0
# 1.1 s MP3 (MPEG-1 layer III, 44.1 kHz, joint stereo, 32 kbit/s) with ID3v1 and ID3v2 tags.
# Its first frame becomes an "Info" header (as encoders write one) that counts the frames after it.
sox -n -r 44100 -c 2 -C 32 plain.mp3 synth 1.1 sine 440 vol 0.01
python3 - <<'PY'
import struct
m = bytearray(open("plain.mp3", "rb").read())
rates = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
frames, at = [], 0
while at + 4 <= len(m) and m[at] == 0xFF and (m[at + 1] & 0xFE) == 0xFA:
    size = 144000 * rates[m[at + 2] >> 4] // 44100 + ((m[at + 2] >> 1) & 1)
    frames.append((at, size))
    at += size
assert frames and at == len(m), "not a plain MPEG-1 layer III stream"
first, size = frames[0]
info = b"Info" + struct.pack(">III", 3, len(frames) - 1, len(m))
m[first + 4:first + size] = bytes(size - 4)
m[first + 36:first + 36 + len(info)] = info
open("tagged.mp3", "wb").write(m)
PY
rm plain.mp3
id3v2 --song "Morning Song" --artist "The Test Band" --album "Fixtures" --year 2019 \
  --comment "made by sox" --genre 8 --TCOP "(c) 2024 lyrano" tagged.mp3

# Files that lie about their sizes: the WAV's data chunk claims 100000 bytes more than it holds;
# the MP3's "Info" header claims 100 times its frames.
python3 - <<'PY'
import struct
b = bytearray(open("small.wav", "rb").read())
at = b.index(b"data") + 4
struct.pack_into("<I", b, at, struct.unpack_from("<I", b, at)[0] + 100000)
open("lying.wav", "wb").write(b)
m = bytearray(open("tagged.mp3", "rb").read())
at = m.find(b"Info")
struct.pack_into(">I", m, at + 8, struct.unpack_from(">I", m, at + 8)[0] * 100)
open("lying.mp3", "wb").write(m)
PY
ls -l "$out"
