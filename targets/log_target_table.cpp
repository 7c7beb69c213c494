#include "targets/log_target_table.h"

// Placeholder until discovery is built: the notification does nothing.
void EFIAPI OnElogRedirectInstalled(EFI_EVENT, void *) {}
