# Reads the name-server address that "Apply" sends, as written in the build
# setting, into four decimal numbers <prefix>_1 .. <prefix>_4 in the caller's
# scope; anything that is not a dotted IPv4 address stops the configuration.
# Each number is read as decimal: handed to the compiler as written, "010"
# would be an octal 8 and "08" no number at all.
function(kestrova_parse_name_server text prefix)
    if(NOT text MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
        message(FATAL_ERROR "DEFAULT_NAME_SERVER must be a dotted IPv4 address: ${text}")
    endif()
    foreach(part 1 2 3 4)
        set(digits "${CMAKE_MATCH_${part}}")
        string(LENGTH "${digits}" length)
        if(length GREATER 3)
            message(FATAL_ERROR "DEFAULT_NAME_SERVER component out of range: ${text}")
        endif()
        math(EXPR value "${digits}" OUTPUT_FORMAT DECIMAL)
        if(value GREATER 255)
            message(FATAL_ERROR "DEFAULT_NAME_SERVER component out of range: ${text}")
        endif()
        set(${prefix}_${part} ${value} PARENT_SCOPE)
    endforeach()
endfunction()
