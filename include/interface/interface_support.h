// What lets the interface headers of this folder read the same as C11 and as
// C++20: a compile-time check and a named constant. These headers include no
// UEFI base header of their own: the includer provides UINT8 to UINT64, UINTN,
// BOOLEAN, EFI_STATUS and EFIAPI, this driver's builds through the wrappers in
// include/, a platform's C module through MdePkg's Uefi.h.
#pragma once

#ifdef __cplusplus
#define ELOG_STATIC_ASSERT(Expr) static_assert(Expr, #Expr)
#define ELOG_CONSTANT(Type, Name, Value) inline constexpr Type Name = (Value)
#else
#define ELOG_STATIC_ASSERT(Expr) _Static_assert(Expr, #Expr)
// An enumeration constant is what C takes in an array bound or a case label;
// every value declared this way fits an int.
#define ELOG_CONSTANT(Type, Name, Value) enum { Name = (Value) }
#endif

// __builtin_offsetof rather than offsetof: a freestanding C module need not
// have <stddef.h> on its include path.
#define ELOG_CHECK_OFFSET(Type, Field, Offset) ELOG_STATIC_ASSERT(__builtin_offsetof(Type, Field) == (Offset))
#define ELOG_CHECK_SIZE(Type, Size) ELOG_STATIC_ASSERT(sizeof(Type) == (Size))
