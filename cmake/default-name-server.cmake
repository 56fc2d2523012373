# The one name-server address that "Apply" (and the command line, which builds
# the same request) writes into every camera's three name-server fields, as
# KESTROVA_DNS_1..4.
set(DEFAULT_NAME_SERVER "8.8.8.8" CACHE STRING "IPv4 name-server address sent by Apply")
if(NOT DEFAULT_NAME_SERVER MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "DEFAULT_NAME_SERVER must be a dotted IPv4 address: ${DEFAULT_NAME_SERVER}")
endif()
foreach(part 1 2 3 4)
    if(CMAKE_MATCH_${part} GREATER 255)
        message(FATAL_ERROR "DEFAULT_NAME_SERVER component out of range: ${DEFAULT_NAME_SERVER}")
    endif()
    set(KESTROVA_DNS_${part} ${CMAKE_MATCH_${part}})
endforeach()

