# Checks the PE header of a UEFI image:
#   cmake -DIMAGE=<file> -DSUBSYSTEM=<10|11> [-DPDB_NAME=<name>] -P check_pe_image.cmake
# PE32+ (optional-header magic 0x20B), machine x86-64, the expected subsystem,
# TimeDateStamp 0 (so that one commit builds the same bytes), a non-empty
# base-relocation directory and a .reloc section, sections 4 KiB aligned in
# memory (the loaders need page-aligned sections, whatever the file
# alignment) and none both writable and executable. Without PDB_NAME the
# image has no debug directory. With it (a driver image) its DOS stub program
# is all zero (blanked after the link), its ImageBase is 0
# and its debug directory is one CodeView entry, time stamp 0, whose RSDS
# record names exactly PDB_NAME: no build path. No image has a .debug*
# section (nor one named from the string table, as DWARF sections are). Fails with a message naming every check that does not hold.

if(NOT DEFINED IMAGE OR NOT DEFINED SUBSYSTEM)
  message(FATAL_ERROR "usage: cmake -DIMAGE=<file> -DSUBSYSTEM=<n> -P check_pe_image.cmake")
endif()
if(NOT EXISTS "${IMAGE}")
  message(FATAL_ERROR "FAIL image missing: ${IMAGE}")
endif()

file(READ "${IMAGE}" Hex HEX)
string(LENGTH "${Hex}" HexLength)
math(EXPR FileSize "${HexLength} / 2")

# Little-endian unsigned read of Size bytes at Offset (a number or an
# expression, "${Base} + 4") into Out.
function(read_le Offset Size Out)
  math(EXPR Offset "${Offset}")
  math(EXPR End "${Offset} + ${Size}")
  if(End GREATER FileSize)
    message(FATAL_ERROR "FAIL header read past the end of the file at ${Offset}")
  endif()
  set(Value 0)
  set(Index ${Size})
  while(Index GREATER 0)
    math(EXPR Index "${Index} - 1")
    math(EXPR CharOffset "(${Offset} + ${Index}) * 2")
    string(SUBSTRING "${Hex}" ${CharOffset} 2 Byte)
    math(EXPR Value "(${Value} << 8) + 0x${Byte}")
  endwhile()
  set(${Out} ${Value} PARENT_SCOPE)
endfunction()

set(Failures "")
function(expect Name)
  if(${ARGN})
    message(STATUS "PASS ${Name}")
  else()
    message(STATUS "FAIL ${Name}")
    set(Failures "${Failures} ${Name}" PARENT_SCOPE)
  endif()
endfunction()

read_le(0 2 DosMagic)
expect("dos-magic-MZ" DosMagic EQUAL 23117)
read_le(60 4 PeOffset)
read_le(${PeOffset} 4 PeSignature)
expect("pe-signature" PeSignature EQUAL 17744)
if(DEFINED PDB_NAME)
  # A driver image's DOS stub program is blanked after the link.
  math(EXPR StubChars "(${PeOffset} - 64) * 2")
  set(StubBlank FALSE)
  if(StubChars GREATER 0)
    string(SUBSTRING "${Hex}" 128 ${StubChars} Stub)
    if(Stub MATCHES "^0+$")
      set(StubBlank TRUE)
    endif()
  endif()
  expect("dos-stub-blank" StubBlank)
endif()

math(EXPR CoffOffset "${PeOffset} + 4")
read_le(${CoffOffset} 2 Machine)
expect("machine-x86-64" Machine EQUAL 34404)
read_le("${CoffOffset} + 2" 2 SectionCount)
read_le("${CoffOffset} + 4" 4 TimeDateStamp)
expect("timestamp-0" TimeDateStamp EQUAL 0)
read_le("${CoffOffset} + 16" 2 OptionalHeaderSize)

math(EXPR OptionalOffset "${CoffOffset} + 20")
read_le(${OptionalOffset} 2 Magic)
expect("pe32plus-magic-0x20b" Magic EQUAL 523)
if(DEFINED PDB_NAME)
  read_le("${OptionalOffset} + 24" 4 ImageBaseLow)
  read_le("${OptionalOffset} + 28" 4 ImageBaseHigh)
  expect("image-base-0" ImageBaseLow EQUAL 0 AND ImageBaseHigh EQUAL 0)
endif()
read_le("${OptionalOffset} + 32" 4 SectionAlignment)
expect("section-alignment-4096" SectionAlignment EQUAL 4096)
read_le("${OptionalOffset} + 68" 2 Subsystem)
expect("subsystem-${SUBSYSTEM}" Subsystem EQUAL ${SUBSYSTEM})

read_le("${OptionalOffset} + 108" 4 DirectoryCount)
# Size of data directory Index into Out; 0 for a directory the header lacks.
function(directory_size Index Out)
  set(Size 0)
  if(DirectoryCount GREATER ${Index})
    read_le("${OptionalOffset} + 112 + ${Index} * 8 + 4" 4 Size)
  endif()
  set(${Out} ${Size} PARENT_SCOPE)
endfunction()

# Data directory 5 is the base-relocation table.
directory_size(5 RelocSize)
expect("base-relocation-directory" RelocSize GREATER 0)
math(EXPR SectionTable "${OptionalOffset} + ${OptionalHeaderSize}")
# File offset of the image's RVA into Out; -1 when no section holds it.
function(file_offset Rva Out)
  set(Offset -1)
  set(Index 0)
  while(Index LESS SectionCount)
    read_le("${SectionTable} + ${Index} * 40 + 8" 4 VirtualSize)
    read_le("${SectionTable} + ${Index} * 40 + 12" 4 VirtualAddress)
    read_le("${SectionTable} + ${Index} * 40 + 20" 4 RawPointer)
    math(EXPR End "${VirtualAddress} + ${VirtualSize}")
    if(NOT Rva LESS VirtualAddress AND Rva LESS End)
      math(EXPR Offset "${RawPointer} + ${Rva} - ${VirtualAddress}")
    endif()
    math(EXPR Index "${Index} + 1")
  endwhile()
  set(${Out} ${Offset} PARENT_SCOPE)
endfunction()

# Data directory 6 is the debug directory. A linker's entries would carry a
# time stamp and the PDB's path on the build machine.
directory_size(6 DebugSize)
if(NOT DEFINED PDB_NAME)
  expect("no-debug-directory" DebugSize EQUAL 0)
else()
  # One IMAGE_DEBUG_DIRECTORY (28 bytes): type 2 (CodeView), time stamp 0,
  # its data an RSDS record: signature, GUID, age, the NUL-ended PDB name.
  expect("one-debug-directory-entry" DebugSize EQUAL 28)
  read_le("${OptionalOffset} + 112 + 6 * 8" 4 DebugRva)
  file_offset(${DebugRva} DebugOffset)
  set(PdbRecorded "")
  if(DebugSize EQUAL 28 AND NOT DebugOffset LESS 0)
    read_le("${DebugOffset} + 4" 4 DebugTimeDateStamp)
    read_le("${DebugOffset} + 12" 4 DebugType)
    read_le("${DebugOffset} + 16" 4 CodeViewSize)
    read_le("${DebugOffset} + 24" 4 CodeViewOffset)
    expect("debug-entry-codeview" DebugType EQUAL 2)
    expect("debug-entry-timestamp-0" DebugTimeDateStamp EQUAL 0)
    read_le(${CodeViewOffset} 4 CodeViewSignature)
    # "RSDS"
    expect("codeview-rsds" CodeViewSignature EQUAL 1396986706)
    math(EXPR NameChars "(${CodeViewSize} - 24) * 2")
    math(EXPR NameStart "(${CodeViewOffset} + 24) * 2")
    if(NameChars GREATER 0 AND NOT NameStart GREATER HexLength)
      string(SUBSTRING "${Hex}" ${NameStart} ${NameChars} PdbRecorded)
    endif()
  endif()
  string(HEX "${PDB_NAME}" PdbExpected)
  expect("codeview-names-${PDB_NAME}" PdbRecorded STREQUAL "${PdbExpected}00")
endif()

set(HasReloc FALSE)
set(NoDebugSections TRUE)
set(NoWritableCode TRUE)
set(Section 0)
while(Section LESS SectionCount)
  math(EXPR CharOffset "(${SectionTable} + ${Section} * 40) * 2")
  string(SUBSTRING "${Hex}" ${CharOffset} 12 Name)
  # ".reloc" in hex.
  if(Name STREQUAL "2e72656c6f63")
    set(HasReloc TRUE)
  endif()
  # ".debug" in hex, or a name from the string table ("/" and its offset), as
  # the linker writes the long names of the DWARF sections /debug:dwarf
  # would leave in the image.
  string(SUBSTRING "${Name}" 0 2 NameStart)
  if(Name STREQUAL "2e6465627567" OR NameStart STREQUAL "2f")
    set(NoDebugSections FALSE)
  endif()
  # Characteristics: IMAGE_SCN_MEM_EXECUTE 0x20000000, IMAGE_SCN_MEM_WRITE 0x80000000.
  read_le("${SectionTable} + ${Section} * 40 + 36" 4 Characteristics)
  math(EXPR WriteExecute "${Characteristics} & 0xA0000000")
  if(WriteExecute EQUAL 2684354560)
    set(NoWritableCode FALSE)
  endif()
  math(EXPR Section "${Section} + 1")
endwhile()
expect("reloc-section" HasReloc)
expect("no-debug-sections" NoDebugSections)
expect("no-section-writable-and-executable" NoWritableCode)

if(Failures)
  message(FATAL_ERROR "${IMAGE}: failed:${Failures}")
endif()
message(STATUS "${IMAGE}: PE32+ x86-64, subsystem ${Subsystem}, ${SectionCount} sections, .reloc present")
