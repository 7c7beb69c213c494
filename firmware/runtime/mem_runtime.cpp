// memcpy and memset for what the compiler emits in the freestanding image.
#include <stddef.h>

extern "C" void *memcpy(void *Destination, const void *Source, size_t Length) {
  auto *d = static_cast<volatile unsigned char *>(Destination);
  const auto *s = static_cast<const unsigned char *>(Source);
  for (size_t i = 0; i < Length; ++i) d[i] = s[i];
  return Destination;
}

extern "C" void *memset(void *Buffer, int Value, size_t Length) {
  auto *d = static_cast<volatile unsigned char *>(Buffer);
  for (size_t i = 0; i < Length; ++i) d[i] = static_cast<unsigned char>(Value);
  return Buffer;
}
