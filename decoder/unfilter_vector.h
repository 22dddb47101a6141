// The vector loops of the row unfiltering, where the build has them.
#pragma once

#include <cstdint>

// Reconstructs the row as UnfilterRow does and returns true when there is a
// vector loop for this filter type and distance; returns false, touching
// nothing, when the plain loops must do it. `length` is at least 1; called
// only where platform::VectorLoops() is true.
bool UnfilterRowVector(std::uint8_t filterType, const std::uint8_t* previous, std::uint8_t* row,
                       std::int32_t length, std::int32_t distance);
