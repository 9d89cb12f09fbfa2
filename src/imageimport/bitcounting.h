// Counting set bits where the processor has an instruction for it.
#pragma once

// Matching glyph rows is mostly counting bits, and a build for any x86-64 processor counts
// them with a library call per word. Functions marked so get a second copy built for
// processors with the instruction, chosen once when the program loads.
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define VELMORA_COUNTS_BITS __attribute__((target_clones("popcnt", "default")))
#endif
#endif
#ifndef VELMORA_COUNTS_BITS
#define VELMORA_COUNTS_BITS
#endif
