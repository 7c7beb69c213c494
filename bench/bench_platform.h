// A freshly loaded driver on a fresh simulated platform for one record
// variant, chosen the way the driver chooses it: through CPUID leaf
// 0x80000001 of the simulated processor.
#pragma once

#include <string>

#include "error_log_protocol.h"

namespace bench {

inline constexpr UINT8 BenchVariants[] = {1, 0};  // VariantF17M3, VariantDefault

const char *VariantName(UINT8 variant);

// Resets the platform and sets the processor signature of the variant.
void ResetPlatformFor(UINT8 variant);

// Resets the platform for the variant, installs the peers and loads the driver. Returns the ErrorLogProtocol it installed,
// or NULL with the reason in *problem.
const ErrorLogProtocol *LoadDriverFor(UINT8 variant, std::string *problem);

}  // namespace bench
