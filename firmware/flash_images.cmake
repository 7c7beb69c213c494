# The driver as a flash component: ErrorLogDxe.ffs beside ErrorLogDxe.efi,
# the test-only peers driver and its FFS file, and copies of Debian's
# OVMF.fd with both files in the DXE volume (tools/flash-image), for the
# flash boots and the UEFIExtract check. Included by CMakeLists.txt.
find_program(ERRORLOG_PYTHON NAMES python3 REQUIRED)
find_file(ERRORLOG_OVMF OVMF.fd PATHS /usr/share/ovmf /usr/share/qemu NO_DEFAULT_PATH)

set(ERRORLOG_MAKE_FFS ${CMAKE_CURRENT_SOURCE_DIR}/make_ffs.py)
set(ERRORLOG_FLASH_IMAGE_TOOL ${PROJECT_SOURCE_DIR}/tools/flash-image)
file(GLOB ERRORLOG_FWIMAGE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/fwimage/*.py)
set(ERRORLOG_DRIVER_FILE_GUID_HEADER ${PROJECT_SOURCE_DIR}/include/errorlog_dxe_file.h)
set(ERRORLOG_TEST_PEERS_HEADER ${CMAKE_CURRENT_SOURCE_DIR}/harness/test_peers.h)

# errorlog_add_driver_ffs(<image target> <ffs name> <USER_INTERFACE name> [DEPEX_OUTPUT <file>]
#                         <make_ffs.py GUID and DEPEX arguments...>)
# DEPEX_OUTPUT: the dependency expression's bytes alone, a second output.
function(errorlog_add_driver_ffs image ffs name)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "DEPEX_OUTPUT" "")
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${ffs})
  set(depex_args)
  if(arg_DEPEX_OUTPUT)
    set(depex_args --depex-output ${arg_DEPEX_OUTPUT})
  endif()
  add_custom_command(
    OUTPUT ${output} ${arg_DEPEX_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E env ${ERRORLOG_PYTHON_ENVIRONMENT} ${ERRORLOG_PYTHON} ${ERRORLOG_MAKE_FFS} --pe32 $<TARGET_FILE:${image}> --name ${name}
            ${arg_UNPARSED_ARGUMENTS} ${depex_args} -o ${output}
    DEPENDS ${image} ${ERRORLOG_MAKE_FFS} ${ERRORLOG_FWIMAGE_SOURCES} ${ERRORLOG_DRIVER_FILE_GUID_HEADER}
            ${ERRORLOG_TEST_PEERS_HEADER}
    COMMENT "FFS file ${ffs}"
    VERBATIM)
  add_custom_target(${ffs}_file ALL DEPENDS ${output})
endfunction()

# The product: dispatched as soon as the DXE core can (DEPEX TRUE). The
# expression's bytes alone (ErrorLogDxe.depex) are for a binary-module INF.
errorlog_add_driver_ffs(ErrorLogDxe ErrorLogDxe.ffs ErrorLogDxe DEPEX_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/ErrorLogDxe.depex
                        --guid-header ${ERRORLOG_DRIVER_FILE_GUID_HEADER} ErrorLogDxeFileGuid --depex-true)

# The test peers: an event logger there before the driver (DEPEX BEFORE
# ErrorLogDxe's file), and what the flash-notify-failure scenario needs.
set(ERRORLOG_TEST_PEERS_SOURCES
    ${ERRORLOG_HARNESS_DRIVER_SOURCES}
    ${CMAKE_CURRENT_SOURCE_DIR}/test_peers/test_peers_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/harness/console.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/harness/debug_print_console.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/harness/fw_cfg.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/harness/notify_refusal.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/harness/pci_config_port.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/harness/recording_logger.cpp)
add_executable(ErrorLogTestPeersDxe ${ERRORLOG_TEST_PEERS_SOURCES})
target_link_libraries(ErrorLogTestPeersDxe PRIVATE errorlog_x86)
target_include_directories(ErrorLogTestPeersDxe PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
target_compile_options(ErrorLogTestPeersDxe PRIVATE ${ERRORLOG_DRIVER_FLAGS})
set_target_properties(ErrorLogTestPeersDxe PROPERTIES LINK_FLAGS
  "/nodefaultlib /entry:TestPeersEntry /subsystem:efi_boot_service_driver /dynamicbase /machine:x64 /base:0")
add_test(NAME test_peers_image_header
         COMMAND ${CMAKE_COMMAND} -DIMAGE=$<TARGET_FILE:ErrorLogTestPeersDxe> -DSUBSYSTEM=11
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/check_pe_image.cmake)
errorlog_add_driver_ffs(ErrorLogTestPeersDxe ErrorLogTestPeersDxe.ffs ErrorLogTestPeersDxe
                        --guid-header ${ERRORLOG_TEST_PEERS_HEADER} TestPeersFileGuid
                        --depex-before-header ${ERRORLOG_DRIVER_FILE_GUID_HEADER} ErrorLogDxeFileGuid)

# errorlog_add_flash_image(<output .fd> <driver .ffs>): OVMF.fd with the
# driver's file, then the test peers' file, appended to its DXE volume. The
# driver goes in first: only the peers' dependency expression puts them
# ahead of it.
function(errorlog_add_flash_image fd driver_ffs)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${fd})
  if(NOT ERRORLOG_OVMF)
    add_custom_command(OUTPUT ${output}
                       COMMAND ${CMAKE_COMMAND} -E echo "OVMF.fd not found (Debian package ovmf)"
                       COMMAND ${CMAKE_COMMAND} -E false)
  else()
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${ERRORLOG_PYTHON} ${ERRORLOG_FLASH_IMAGE_TOOL} ${ERRORLOG_OVMF}
              ${CMAKE_CURRENT_BINARY_DIR}/${driver_ffs} ${CMAKE_CURRENT_BINARY_DIR}/ErrorLogTestPeersDxe.ffs
              -o ${output}
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${driver_ffs} ${CMAKE_CURRENT_BINARY_DIR}/ErrorLogTestPeersDxe.ffs
              ${ERRORLOG_FLASH_IMAGE_TOOL} ${ERRORLOG_FWIMAGE_SOURCES} ${ERRORLOG_OVMF}
      COMMENT "flash image ${fd}"
      VERBATIM)
  endif()
  add_custom_target(${fd}_image ALL DEPENDS ${output})
  # One build step per FFS file, not one in each target that needs it.
  add_dependencies(${fd}_image ${driver_ffs}_file ErrorLogTestPeersDxe.ffs_file)
endfunction()

errorlog_add_flash_image(OVMF-ErrorLogDxe.fd ErrorLogDxe.ffs)

# Test images that carry the driver's debug lines to QEMU's own serial
# devices: the whole driver compiled again with settings of image_settings/
# (the product keeps its defaults).
# errorlog_add_debug_image(<suffix> <image_settings/ names...>): ErrorLogDxe<suffix>.efi
# and .ffs (same file GUID and dependency expression as the product), the
# harness ErrorLogHarness<suffix>.efi that carries it, and OVMF-ErrorLogDxe<suffix>.fd.
function(errorlog_add_debug_image suffix)
  errorlog_add_driver_image(${suffix} ${ARGN})
  errorlog_add_driver_ffs(ErrorLogDxe${suffix} ErrorLogDxe${suffix}.ffs ErrorLogDxe
                          --guid-header ${ERRORLOG_DRIVER_FILE_GUID_HEADER} ErrorLogDxeFileGuid --depex-true)
  errorlog_add_harness(${suffix})
  errorlog_add_flash_image(OVMF-ErrorLogDxe${suffix}.fd ErrorLogDxe${suffix}.ffs)
endfunction()

errorlog_add_debug_image(Serial debug_text_on serial_2f8)
errorlog_add_debug_image(UartPci debug_text_on uart_pci q35)
