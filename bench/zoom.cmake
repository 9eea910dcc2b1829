pictomove_bench(bench_zoom SOURCES bench_zoom.cpp LIBS render)
target_include_directories(bench_zoom PRIVATE ${FREEIMAGE_INCLUDE_DIR})
target_link_libraries(bench_zoom PRIVATE ${FREEIMAGE_LIBRARY})
