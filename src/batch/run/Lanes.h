// Work spread over lanes, threads of their own: the unattended run puts
// one archive at a time on each lane, so that the machine's cores scan and
// stamp side by side rather than one after the other.
#pragma once

#include <cstddef>
#include <functional>

namespace qel {

// Calls work(index, lane) once for every index below count, each on one of
// up to laneCount lanes (lane < laneCount), a lane taking the next index
// as soon as it is free. Returns when every call has returned; the first
// exception a call threw is thrown again here, after the others ended.
// stopTaking, asked before each index is taken, leaves the rest untaken.
void runOnLanes(std::size_t count, std::size_t laneCount, const std::function<void(std::size_t, std::size_t)>& work,
                const std::function<bool()>& stopTaking = {});

}  // namespace qel
