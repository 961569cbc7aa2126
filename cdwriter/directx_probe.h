#pragma once
// The version code that gates the conversion of MIDI into CD tracks (0x800 or more: it can
// work). Here it probes the synth that renders MIDI, in the form of the DirectX version the
// conversion once needed (platform/cdkit/synth_probe.h).
#include <memory>

#include "platform/cdkit/synth_probe.h"
#include "platform/services.h"

// Tests answer the probe's questions through this service.
struct SynthStackService {
    using Value = std::shared_ptr<SynthStackAccess>;
};

unsigned GetDirectXVersion();
