# The unit tests of portable code, which the tests of the Windows build run under wine as well.
set(TAPEFRONT_PORTABLE_UNIT_TESTS
  boxes_test.cpp
  cell_frame_test.cpp
  command_tail_test.cpp
  cp437_test.cpp
  frames_test.cpp
  key_mapping_test.cpp
  program_test.cpp
  restore_plan_test.cpp
  screen_test.cpp
  tape_checks_test.cpp
  tape_display_test.cpp
  tape_index_built_test.cpp
  tape_reading_words_test.cpp
  tar_fields_test.cpp
  tar_writer_test.cpp)
list(TRANSFORM TAPEFRONT_PORTABLE_UNIT_TESTS PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
