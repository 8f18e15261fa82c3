# netvane-cli --format csv and json: records equal to the text output.
netvane_lab_test(NAME formats LOCKS nvlab-r1 COMMAND ${CMAKE_CURRENT_LIST_DIR}/../formats/formats.sh)
