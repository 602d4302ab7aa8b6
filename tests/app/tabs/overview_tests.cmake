quvix_add_test(app_sensor_tile_test
  SOURCES quvixdisplaywidget_test.cpp
  LIBS quvix_shell quvix_shell_resources)

quvix_add_test(app_overview_tab_test
  SOURCES overviewtab_test.cpp
  LIBS quvix_shell quvix_shell_resources)

# Beside the stand-in USB driver, which the window's sensor handler loads;
# once offscreen and once on a virtual screen, whose picture is kept.
quvix_add_test(app_overview_sensors_test
  SOURCES overview_sensors_test.cpp
  LIBS quvix_shell quvix_shell_resources
  LABELS network)
quvix_add_screenshot_test(app_overview_sensors_screenshot PROGRAM app_overview_sensors_test LABELS network)
set_target_properties(app_overview_sensors_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_dependencies(app_overview_sensors_test quvix3)

# A simulated network sensor that goes away during an overview scan. The
# process's one sensor handler still holds the sensor of the case before,
# so each case runs in a process of its own.
if(TARGET Quvix_web_dll AND TARGET quvix_sim_websensor)
  quvix_add_test(app_overview_network_test
    SOURCES overview_network_test.cpp
    LIBS quvix_shell quvix_shell_resources quvix_sim_websensor
    LABELS network
    PROCESS_PER_TEST)
  set_target_properties(app_overview_network_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_dependencies(app_overview_network_test Quvix_web_dll quvix3)
endif()
