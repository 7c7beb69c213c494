// The driver image: DriverEntry (core/) is its entry point; this unit only
// gives the linker an object of the image's own.
#include "core/driver_entry.h"
