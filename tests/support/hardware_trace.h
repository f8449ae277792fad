// A record of how the code takes the machine over and gives it back:
// the calls it makes through hardware.h that set interrupt vector 9, reach
// the DAC, or set the cursor shape. The test binary is linked so that those
// calls pass through here on their way to the stand-in PC.
#pragma once

#include <string>
#include <vector>

namespace hardware_trace {

// "vector 9 set", "palette read" (a DAC read index), "palette written" (a DAC
// write index), "cursor shape"; a run of the same step counts once.
std::vector<std::string>& steps();
// Steps are recorded only while this is on.
void record(bool on);

}  // namespace hardware_trace
