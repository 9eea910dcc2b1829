# Helpers of bench/compare-peers.sh.
add_executable(make_bench_project tools/make_bench_project.cpp)
target_link_libraries(make_bench_project PRIVATE document core)
pictomove_warnings(make_bench_project)
add_executable(centroid_steps tools/centroid_steps.cpp)
pictomove_warnings(centroid_steps)
# Helper of bench/editor-start.sh.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(bare_window tools/bare_window.cpp)
target_link_libraries(bare_window PRIVATE Qt6::Widgets)
pictomove_warnings(bare_window)
# Helper of bench/preview-playback.sh: the preview pane playing a project.
add_executable(preview_playback tools/preview_playback.cpp)
target_link_libraries(preview_playback PRIVATE uiviews app)
pictomove_warnings(preview_playback)
# Helper of bench/workspace-edit.sh: the workspace edited beside the preview.
add_executable(workspace_edit tools/workspace_edit.cpp)
target_link_libraries(workspace_edit PRIVATE uiviews app)
pictomove_warnings(workspace_edit)
# Helper of bench/timeline-edit.sh: the timeline and the spline editor on a large project.
add_executable(timeline_edit tools/timeline_edit.cpp)
target_link_libraries(timeline_edit PRIVATE uiviews app)
pictomove_warnings(timeline_edit)
# Helper of bench/storyboard-large.sh: the storyboard on a large show of big pictures.
add_executable(storyboard_large tools/storyboard_large.cpp)
target_link_libraries(storyboard_large PRIVATE uiviews app)
pictomove_warnings(storyboard_large)
# Helper of bench/library-large.sh: the template library on a folder of many templates.
add_executable(library_large tools/library_large.cpp)
target_link_libraries(library_large PRIVATE uiviews app)
pictomove_warnings(library_large)
