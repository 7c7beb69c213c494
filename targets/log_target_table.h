// The table of discovered event loggers and the discovery pass that rebuilds it.
#pragma once

#include "efi_base.h"

// Notify function registered on ElogRedirectProtocol: runs DiscoverLogTargets.
void EFIAPI OnElogRedirectInstalled(EFI_EVENT Event, void *Context);
