# cmake -DNAME_SERVER=TEXT -P print-name-server.cmake: prints the four numbers
# the build would send, or stops as the configuration would.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/name-server.cmake)
kestrova_parse_name_server("${NAME_SERVER}" DNS)
message("name server <${DNS_1}.${DNS_2}.${DNS_3}.${DNS_4}>")
