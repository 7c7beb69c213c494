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

# errorlog_add_driver_ffs(<image target> <ffs name> <USER_INTERFACE name> <make_ffs.py GUID and DEPEX arguments...>)
function(errorlog_add_driver_ffs image ffs name)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${ffs})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${ERRORLOG_PYTHON} ${ERRORLOG_MAKE_FFS} --pe32 $<TARGET_FILE:${image}> --name ${name} ${ARGN} -o ${output}
    DEPENDS ${image} ${ERRORLOG_MAKE_FFS} ${ERRORLOG_FWIMAGE_SOURCES} ${ERRORLOG_DRIVER_FILE_GUID_HEADER}
            ${ERRORLOG_TEST_PEERS_HEADER}
    COMMENT "FFS file ${ffs}"
    VERBATIM)
  add_custom_target(${ffs}_file ALL DEPENDS ${output})
endfunction()

# The product: dispatched as soon as the DXE core can (DEPEX TRUE). The
# expression's bytes alone (ErrorLogDxe.depex) are for a binary-module INF.
errorlog_add_driver_ffs(ErrorLogDxe ErrorLogDxe.ffs ErrorLogDxe
                        --guid-header ${ERRORLOG_DRIVER_FILE_GUID_HEADER} ErrorLogDxeFileGuid --depex-true
                        --depex-output ${CMAKE_CURRENT_BINARY_DIR}/ErrorLogDxe.depex)

# The test peers: an event logger there before the driver (DEPEX BEFORE
# ErrorLogDxe's file), and what the flash-notify-failure scenario needs.
# The harness's console names statuses as the driver's %r does (%r of its
# debug-print peer), from the same table.
set(ERRORLOG_STATUS_TEXT_SOURCE ${PROJECT_SOURCE_DIR}/debug/status_text.cpp)
target_sources(ErrorLogHarness PRIVATE ${ERRORLOG_STATUS_TEXT_SOURCE})

set(ERRORLOG_TEST_PEERS_SOURCES
    ${ERRORLOG_STATUS_TEXT_SOURCE}
    ${CMAKE_CURRENT_SOURCE_DIR}/test_peers/test_peers_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/harness/console.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/harness/debug_print_console.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/harness/fw_cfg.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/harness/image_origin.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/harness/pci_config_port.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/harness/recording_logger.cpp)
add_executable(ErrorLogTestPeersDxe ${ERRORLOG_TEST_PEERS_SOURCES})
target_link_libraries(ErrorLogTestPeersDxe PRIVATE errorlog_x86)
target_include_directories(ErrorLogTestPeersDxe PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
target_compile_options(ErrorLogTestPeersDxe PRIVATE ${ERRORLOG_DRIVER_FLAGS})
set_target_properties(ErrorLogTestPeersDxe PROPERTIES LINK_FLAGS
  "/nodefaultlib /entry:TestPeersEntry /subsystem:efi_boot_service_driver /dynamicbase /machine:x64")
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
# devices: the whole driver compiled again with settings directories of
# image_settings/ first on its include path (the product keeps its defaults).
get_target_property(ERRORLOG_DRIVER_LINK_FLAGS ErrorLogDxe LINK_FLAGS)
get_target_property(ERRORLOG_HARNESS_LINK_FLAGS ErrorLogHarness LINK_FLAGS)
set(ERRORLOG_HARNESS_VARIANT_SOURCES ${ERRORLOG_HARNESS_SOURCES})
list(FILTER ERRORLOG_HARNESS_VARIANT_SOURCES EXCLUDE REGEX "driver_image_blob\\.cpp$")

# errorlog_add_debug_image(<suffix> <settings directories...>): ErrorLogDxe<suffix>.efi
# and .ffs (same file GUID and dependency expression as the product), the
# harness ErrorLogHarness<suffix>.efi that carries it, and OVMF-ErrorLogDxe<suffix>.fd.
function(errorlog_add_debug_image suffix)
  set(image ErrorLogDxe${suffix})
  set(settings)
  foreach(dir ${ARGN})
    list(APPEND settings ${CMAKE_CURRENT_SOURCE_DIR}/image_settings/${dir})
  endforeach()
  add_library(${image}_driver STATIC ${ERRORLOG_DRIVER_SOURCES})
  target_include_directories(${image}_driver BEFORE PRIVATE ${settings})
  target_include_directories(${image}_driver PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
  target_compile_options(${image}_driver PRIVATE ${ERRORLOG_DRIVER_FLAGS})
  target_compile_definitions(${image}_driver PRIVATE ERROR_STOP_ENABLED=${ERRORLOG_ERROR_STOP_ENABLED}
                                                     DRIVER_STATE_SECTION=".data")
  add_executable(${image} ${CMAKE_CURRENT_SOURCE_DIR}/driver_image.cpp)
  target_include_directories(${image} BEFORE PRIVATE ${settings})
  target_link_libraries(${image} PRIVATE ${image}_driver errorlog_x86)
  target_compile_options(${image} PRIVATE ${ERRORLOG_DRIVER_FLAGS})
  set_target_properties(${image} PROPERTIES LINK_FLAGS "${ERRORLOG_DRIVER_LINK_FLAGS}")
  add_test(NAME ${image}_header
           COMMAND ${CMAKE_COMMAND} -DIMAGE=$<TARGET_FILE:${image}> -DSUBSYSTEM=11
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/check_pe_image.cmake)
  errorlog_add_driver_ffs(${image} ${image}.ffs ErrorLogDxe
                          --guid-header ${ERRORLOG_DRIVER_FILE_GUID_HEADER} ErrorLogDxeFileGuid --depex-true)

  # The harness that loads this image from a buffer: its own copy of the blob unit.
  set(blob ${CMAKE_CURRENT_BINARY_DIR}/${image}_blob.cpp)
  file(WRITE ${blob} "#include \"firmware/harness/driver_image_blob.cpp\"\n")
  set(image_file ${CMAKE_CURRENT_BINARY_DIR}/${image}.efi)
  set_source_files_properties(${blob} PROPERTIES OBJECT_DEPENDS ${image_file})
  set(harness ErrorLogHarness${suffix})
  add_executable(${harness} ${ERRORLOG_HARNESS_VARIANT_SOURCES} ${ERRORLOG_STATUS_TEXT_SOURCE} ${blob})
  target_link_libraries(${harness} PRIVATE errorlog_x86)
  target_include_directories(${harness} PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
  target_compile_options(${harness} PRIVATE ${ERRORLOG_DRIVER_FLAGS})
  target_compile_definitions(${harness} PRIVATE ERRORLOG_DRIVER_IMAGE="${image_file}")
  add_dependencies(${harness} ${image})
  set_target_properties(${harness} PROPERTIES LINK_FLAGS "${ERRORLOG_HARNESS_LINK_FLAGS}")

  errorlog_add_flash_image(OVMF-${image}.fd ${image}.ffs)
endfunction()

errorlog_add_debug_image(Serial debug_text_on serial_2f8)
errorlog_add_debug_image(UartPci debug_text_on uart_pci q35)
