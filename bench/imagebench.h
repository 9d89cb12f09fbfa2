#pragma once

#include <cstdint>

class ERScene;

// The image workloads' diagram: 120 boxes of 9 rows in a 12 x 10 grid with 150 relationships,
// routed, in the application's fonts. Another seed places the relationships elsewhere.
inline constexpr std::uint64_t ImageBenchSeed = 31;
void buildImageBenchDiagram(ERScene &scene, std::uint64_t seed = ImageBenchSeed);
