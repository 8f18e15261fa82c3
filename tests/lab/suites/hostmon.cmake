# Host Monitor through netvane-cli.
netvane_lab_test(NAME hostmon COMMAND ${CMAKE_CURRENT_LIST_DIR}/../hostmon/hostmon.sh)
