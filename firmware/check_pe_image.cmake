# Checks the PE header of a UEFI image:
#   cmake -DIMAGE=<file> -DSUBSYSTEM=<10|11> -P check_pe_image.cmake
# PE32+ (optional-header magic 0x20B), machine x86-64, the expected subsystem,
# TimeDateStamp 0 and no debug directory (so that one commit builds the same
# bytes), a non-empty base-relocation directory and a .reloc section, sections 4 KiB
# aligned in memory (the loaders need page-aligned sections, whatever the file
# alignment) and none both writable and executable. Fails with a message
# naming every check that does not hold.

if(NOT DEFINED IMAGE OR NOT DEFINED SUBSYSTEM)
  message(FATAL_ERROR "usage: cmake -DIMAGE=<file> -DSUBSYSTEM=<n> -P check_pe_image.cmake")
endif()
if(NOT EXISTS "${IMAGE}")
  message(FATAL_ERROR "FAIL image missing: ${IMAGE}")
endif()

file(READ "${IMAGE}" Hex HEX)
string(LENGTH "${Hex}" HexLength)
math(EXPR FileSize "${HexLength} / 2")

# Little-endian unsigned read of Size bytes at Offset into Out.
function(read_le Offset Size Out)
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

math(EXPR CoffOffset "${PeOffset} + 4")
read_le(${CoffOffset} 2 Machine)
expect("machine-x86-64" Machine EQUAL 34404)
math(EXPR Field "${CoffOffset} + 2")
read_le(${Field} 2 SectionCount)
math(EXPR Field "${CoffOffset} + 4")
read_le(${Field} 4 TimeDateStamp)
expect("timestamp-0" TimeDateStamp EQUAL 0)
math(EXPR Field "${CoffOffset} + 16")
read_le(${Field} 2 OptionalHeaderSize)

math(EXPR OptionalOffset "${CoffOffset} + 20")
read_le(${OptionalOffset} 2 Magic)
expect("pe32plus-magic-0x20b" Magic EQUAL 523)
math(EXPR Field "${OptionalOffset} + 32")
read_le(${Field} 4 SectionAlignment)
expect("section-alignment-4096" SectionAlignment EQUAL 4096)
math(EXPR Field "${OptionalOffset} + 68")
read_le(${Field} 2 Subsystem)
expect("subsystem-${SUBSYSTEM}" Subsystem EQUAL ${SUBSYSTEM})

math(EXPR Field "${OptionalOffset} + 108")
read_le(${Field} 4 DirectoryCount)
# Size of data directory Index into Out; 0 for a directory the header lacks.
function(directory_size Index Out)
  set(Size 0)
  if(DirectoryCount GREATER ${Index})
    math(EXPR Field "${OptionalOffset} + 112 + ${Index} * 8 + 4")
    read_le(${Field} 4 Size)
  endif()
  set(${Out} ${Size} PARENT_SCOPE)
endfunction()

# Data directory 5 is the base-relocation table.
directory_size(5 RelocSize)
expect("base-relocation-directory" RelocSize GREATER 0)
# Data directory 6 is the debug directory, whose entries carry a time stamp
# and a PDB path of the build machine.
directory_size(6 DebugSize)
expect("no-debug-directory" DebugSize EQUAL 0)

set(HasReloc FALSE)
set(NoWritableCode TRUE)
math(EXPR SectionTable "${OptionalOffset} + ${OptionalHeaderSize}")
set(Section 0)
while(Section LESS SectionCount)
  math(EXPR CharOffset "(${SectionTable} + ${Section} * 40) * 2")
  string(SUBSTRING "${Hex}" ${CharOffset} 12 Name)
  # ".reloc" in hex.
  if(Name STREQUAL "2e72656c6f63")
    set(HasReloc TRUE)
  endif()
  # Characteristics: IMAGE_SCN_MEM_EXECUTE 0x20000000, IMAGE_SCN_MEM_WRITE 0x80000000.
  math(EXPR Field "${SectionTable} + ${Section} * 40 + 36")
  read_le(${Field} 4 Characteristics)
  math(EXPR WriteExecute "${Characteristics} & 0xA0000000")
  if(WriteExecute EQUAL 2684354560)
    set(NoWritableCode FALSE)
  endif()
  math(EXPR Section "${Section} + 1")
endwhile()
expect("reloc-section" HasReloc)
expect("no-section-writable-and-executable" NoWritableCode)

if(Failures)
  message(FATAL_ERROR "${IMAGE}: failed:${Failures}")
endif()
message(STATUS "${IMAGE}: PE32+ x86-64, subsystem ${Subsystem}, ${SectionCount} sections, .reloc present")
