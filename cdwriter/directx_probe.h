#pragma once
// The version code that gates the conversion of MIDI into CD tracks (0x800 or more: it can
// work). Here it probes the synth that renders MIDI, in the form of the DirectX version the
// conversion once needed (platform/cdkit/synth_probe.h).
#include <memory>

#include "platform/cdkit/synth_probe.h"

// Tests answer the probe's questions through this (null: the system's own). A hook of the
// plug-in's own, not an application service: the program's service table must never hold a
// type of a library that is unloaded again.
std::shared_ptr<SynthStackAccess>& SynthStackOverride();

unsigned GetDirectXVersion();
