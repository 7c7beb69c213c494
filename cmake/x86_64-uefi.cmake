# Cross build of PE32+ UEFI images with clang++ and lld-link.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_CXX_COMPILER clang++)
# The target is passed as a flag: CMAKE_CXX_COMPILER_TARGET is not applied for
# a Generic system, and ELF objects would reach lld-link.
set(CMAKE_CXX_FLAGS_INIT
    "--target=x86_64-unknown-windows -ffreestanding -fno-exceptions -fno-rtti -fno-stack-protector -mno-red-zone -fshort-wchar -mno-stack-arg-probe -fno-asynchronous-unwind-tables -fno-unwind-tables")
# A Generic system gets no per-configuration flags of its own.
set(CMAKE_CXX_FLAGS_DEBUG_INIT "-O0 -g")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO_INIT "-O2 -g")

set(CMAKE_AR llvm-ar CACHE FILEPATH "archiver")
find_program(ERRORLOG_LLVM_AR NAMES llvm-ar llvm-ar-14)
if(ERRORLOG_LLVM_AR)
  set(CMAKE_AR ${ERRORLOG_LLVM_AR} CACHE FILEPATH "archiver" FORCE)
endif()
find_program(ERRORLOG_LLVM_RANLIB NAMES llvm-ranlib llvm-ranlib-14)
if(ERRORLOG_LLVM_RANLIB)
  set(CMAKE_RANLIB ${ERRORLOG_LLVM_RANLIB} CACHE FILEPATH "ranlib" FORCE)
endif()

find_program(ERRORLOG_LLD_LINK NAMES lld-link lld-link-14 REQUIRED)
# Every image's PE header carries TimeDateStamp 0, as EDK2's own tools leave
# it, so that one commit links the same bytes every time. A driver image's
# debug directory (firmware/CMakeLists.txt) names its PDB without a path, and
# the linker derives the PDB's signature from the image's own bytes.
set(CMAKE_CXX_LINK_EXECUTABLE "${ERRORLOG_LLD_LINK} /timestamp:0 <LINK_FLAGS> <OBJECTS> <LINK_LIBRARIES> /out:<TARGET>")
set(CMAKE_EXECUTABLE_SUFFIX_CXX .efi)
set(CMAKE_EXECUTABLE_SUFFIX .efi)
