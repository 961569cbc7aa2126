# The recogniser of the recognition benchmark: page images in, the score as .enf and MIDI out.
# Made by the benchmarks and by the tests (which check its refusals), whichever comes first.
if(NOT TARGET lyrano_recognize)
  add_executable(lyrano_recognize ${CMAKE_CURRENT_LIST_DIR}/lyrano_recognize.cpp)
  target_link_libraries(lyrano_recognize PRIVATE lymodel)
  lyrano_install_program_files(lyrano_recognize)
  if(TARGET ly5Timer)
    add_dependencies(lyrano_recognize ly5Timer)
  endif()
endif()
# Its pages turned and speckled as a scanner gives them, for the benchmark of turned pages.
if(NOT TARGET lyrano_turn_pages)
  add_executable(lyrano_turn_pages ${CMAKE_CURRENT_LIST_DIR}/lyrano_turn_pages.cpp)
  target_link_libraries(lyrano_turn_pages PRIVATE lymodel)
endif()
