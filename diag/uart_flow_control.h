// Hardware flow control of the UART writer.
#pragma once

#include "efi_base.h"

// Without flow control always TRUE, the modem status unread. With it, TRUE
// for DSR and CTS both set; without the strict form also for neither or CTS
// alone, FALSE only for DSR without CTS.
BOOLEAN UartMayTransmit(UINTN Base);
