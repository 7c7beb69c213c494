# The driver's build settings, as a platform's fixed PCDs: each setting has
# one default, in the settings header beside the code that reads it
# (*_settings.h of a driver folder: "#ifndef PcdName" "#define PcdName
# default"), and a build that changes settings names .settings files of
# "PcdName = value" lines, one line per changed setting ("#" starts a
# comment; blanks in a value are dropped). A name no settings header
# declares, or one set twice for one build, stops the configuration: a
# misspelt override would otherwise leave the default in silence.

file(GLOB ERRORLOG_SETTINGS_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/*/*_settings.h)
set(ERRORLOG_SETTING_NAMES)
foreach(header ${ERRORLOG_SETTINGS_HEADERS})
  file(STRINGS ${header} lines REGEX "^#ifndef Pcd[A-Za-z0-9]+$")
  foreach(line ${lines})
    string(REGEX REPLACE "^#ifndef " "" name "${line}")
    list(APPEND ERRORLOG_SETTING_NAMES ${name})
  endforeach()
endforeach()

# errorlog_settings_definitions(<out var> <.settings files...>): the compile
# definitions PcdName=value of every line of the files.
function(errorlog_settings_definitions out)
  set(definitions)
  set(names)
  foreach(file ${ARGN})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} lines)
    foreach(line ${lines})
      string(REGEX REPLACE "#.*" "" line "${line}")
      string(REGEX REPLACE "[ \t]" "" line "${line}")
      if(line STREQUAL "")
        continue()
      endif()
      if(NOT line MATCHES "^(Pcd[A-Za-z0-9]+)=(.+)$")
        message(FATAL_ERROR "${file}: not a \"PcdName = value\" line: ${line}")
      endif()
      set(name ${CMAKE_MATCH_1})
      if(NOT name IN_LIST ERRORLOG_SETTING_NAMES)
        message(FATAL_ERROR "${file}: ${name} is no setting of the driver's settings headers")
      endif()
      if(name IN_LIST names)
        message(FATAL_ERROR "${file}: ${name} is set twice for one build")
      endif()
      list(APPEND names ${name})
      list(APPEND definitions "${line}")
    endforeach()
  endforeach()
  set(${out} ${definitions} PARENT_SCOPE)
endfunction()
