/*
 * Maps status codes to fixed names by a linear search through a constant table. The returned
 * strings are literals, so callers may keep them and must not free them.
 */
#include "debug/status_text.h"

namespace {

struct StatusTextRow {
  EFI_STATUS Status;
  const CHAR8 *Text;
};

constexpr StatusTextRow StatusTexts[] = {
    {EFI_SUCCESS, "Success"},
    {EFI_LOAD_ERROR, "Load Error"},
    {EFI_INVALID_PARAMETER, "Invalid Parameter"},
    {EFI_UNSUPPORTED, "Unsupported"},
    {EFI_BAD_BUFFER_SIZE, "Bad Buffer Size"},
    {EFI_BUFFER_TOO_SMALL, "Buffer Too Small"},
    {EFI_NOT_READY, "Not Ready"},
    {EFI_DEVICE_ERROR, "Device Error"},
    {EFI_OUT_OF_RESOURCES, "Out of Resources"},
    {EFI_VOLUME_CORRUPTED, "Volume Corrupt"},
    {EFI_NOT_FOUND, "Not Found"},
    {EFI_ACCESS_DENIED, "Access Denied"},
    {EFI_TIMEOUT, "Time out"},
    {EFI_ALREADY_STARTED, "Already started"},
    {EFI_ABORTED, "Aborted"},
    {EFI_INCOMPATIBLE_VERSION, "Incompatible Version"},
};

}  // namespace

const CHAR8 *StatusText(EFI_STATUS Status) {
  for (const StatusTextRow &Row : StatusTexts) {
    if (Row.Status == Status) {
      return Row.Text;
    }
  }
  // Not an error: PutStatus takes null as the cue to print "Error" or "Warning" with the number
  // instead.
  return nullptr;
}
