# The one name-server address that "Apply" (and the command line, which builds
# the same request) writes into every camera's three name-server fields, as
# KESTROVA_DNS_1..4 in the including scope.
set(DEFAULT_NAME_SERVER "8.8.8.8" CACHE STRING "IPv4 name-server address sent by Apply")
include(${CMAKE_SOURCE_DIR}/cmake/name-server.cmake)
kestrova_parse_name_server("${DEFAULT_NAME_SERVER}" KESTROVA_DNS)
