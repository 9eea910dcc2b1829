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
# The editor's benchmark helpers: each one program of the editing views, named after its script.
function(pictomove_editor_tool name)
  add_executable(${name} tools/${name}.cpp)
  target_link_libraries(${name} PRIVATE uiviews app)
  pictomove_warnings(${name})
endfunction()
# bench/preview-playback.sh: the preview pane playing a project.
pictomove_editor_tool(preview_playback)
# bench/workspace-edit.sh: the workspace edited beside the preview.
pictomove_editor_tool(workspace_edit)
# bench/timeline-edit.sh: the timeline and the spline editor on a large project.
pictomove_editor_tool(timeline_edit)
# bench/storyboard-large.sh: the storyboard on a large show of big pictures.
pictomove_editor_tool(storyboard_large)
# bench/library-large.sh: the template library on a folder of many templates.
pictomove_editor_tool(library_large)
# bench/export-editor.sh: the editor's export, as Render Video runs it.
pictomove_editor_tool(editor_export)
target_link_libraries(editor_export PRIVATE uishell)
