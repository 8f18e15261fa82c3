# Connections against ss: nginx on nvlab-web, held client connections, filters, Drop, the change log.
netvane_lab_test(NAME connections SERIAL COMMAND ${CMAKE_CURRENT_LIST_DIR}/../monitors/connections.sh)
