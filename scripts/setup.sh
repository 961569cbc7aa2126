#!/usr/bin/env bash
# Installs every Debian package lyrano needs to build, run and test.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build ccache pkg-config g++ googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3 clang-format
  # platform: windows, drawing, printing, fonts
  qt6-base-dev libxcb-cursor0 libfreetype-dev
  lilypond-fonts fonts-dejavu-core fonts-dejavu-extra fonts-liberation fonts-freefont-otf
  # page images and PDF
  libtiff-dev libtiff-tools libgs-dev ghostscript poppler-utils
  # MIDI and audio
  libasound2-dev jackd2 libjack-jackd2-dev librtmidi-dev libfluidsynth-dev fluidsynth timgm6mb-soundfont
  libsndfile1-dev libmpg123-dev libsamplerate0-dev sox
  # other programs that read the MIDI and MusicXML files lyrano writes (tests, benchmark comparison)
  python3-mido midicsv libxml2-utils musescore3
  # scanning and CD writing
  libsane-dev libsane1 sane-utils libburn-dev
  # headless display
  xvfb xauth x11-apps xdotool
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo -E); fi
APT=(apt-get -o DPkg::Lock::Timeout=600)
export DEBIAN_FRONTEND=noninteractive
echo "setup: installing ${missing[*]}"
"${SUDO[@]}" "${APT[@]}" update -qq
"${SUDO[@]}" "${APT[@]}" install -y -qq --no-install-recommends "${missing[@]}"
