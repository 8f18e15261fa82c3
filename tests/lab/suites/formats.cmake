# netvane-cli --format csv and json: records equal to the text output.
netvane_lab_test(NAME formats COMMAND ${CMAKE_CURRENT_LIST_DIR}/../formats/formats.sh)
