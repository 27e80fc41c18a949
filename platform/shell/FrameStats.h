// Frame statistics (the host option --frame-stats): the painting thread's
// CPU time for each painted frame (the paint, the collection after it and
// the present, on the thread CPU clock), filed under the frame's kind (the
// program's top screen type), and a table of them per kind at the end of
// the run.
#pragma once

#include <cstdint>
#include <string>

namespace frame_stats {

// The kind of the frame just painted, and a kind's name for the table. A
// program without them files every frame under kind 0, "frames".
using KindFn = int32_t (*)();
using NameFn = std::string (*)(int32_t kind);
void setKinds(KindFn kind, NameFn name);

void enable(bool on);
bool enabled();
// The calling thread's CPU time so far, in ms.
double threadCpuMs();
// Files one frame's CPU time under the kind the hook answers now.
void record(double cpuMs);
// Forgets every frame.
void clear();

// Per kind in rising order: the frame count, and the median, the 99th
// percentile (both the nearest rank) and the maximum in ms. Empty without
// frames.
std::string table();

}  // namespace frame_stats
