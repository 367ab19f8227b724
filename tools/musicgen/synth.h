// Instrument synthesis: every sample of the show's music is computed here from
// oscillators, noise and filters, and wrapped into an XM instrument.
#pragma once

#include "tools/musicgen/xm_writer.h"

namespace synth {

inline constexpr int sample_rate = 44100;

// The relative note and finetune that make the XM note C-4 of a linear-frequency module
// play a sample of this rate at the given fundamental's pitch (C-4 = 261.63 Hz).
void tune(xm::Sample& s, double fundamental_hz, int rate = sample_rate);

xm::Instrument kick();
xm::Instrument snare();
xm::Instrument closed_hat();
xm::Instrument open_hat();
xm::Instrument crash();
xm::Instrument tom();
xm::Instrument bass();        // filtered saw with a plucked filter, sustained
xm::Instrument sub_bass();    // soft sine bass for the quiet parts
xm::Instrument warm_pad();    // detuned saws, dark low-pass, slow attack
xm::Instrument string_pad();  // detuned saws, open filter, for the wide parts
xm::Instrument lead();        // two slightly detuned saw/pulse voices with vibrato
xm::Instrument pluck();       // Karplus-Strong string
xm::Instrument bell();        // two-operator FM tine
xm::Instrument rain();        // looped rain ambience with droplets
xm::Instrument sweep();       // two-bar noise riser for transitions

}  // namespace synth
