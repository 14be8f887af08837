# The folders of the MinGW-w64 runtime DLLs (libstdc++, libgcc, winpthread) that Qt's DLLs
# import; the programs themselves link the runtimes in. Found once, here, for the suites
# run under Wine (TRANSFORMACJA_WINDOWS_RUNTIME_DIRS) and for the window's zip
# (windows-runtime-dirs.txt in the build tree, read by scripts/windows/package-windows-window).
set(TRANSFORMACJA_WINDOWS_RUNTIME_DIRS)
foreach(runtime IN ITEMS libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${runtime_path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} knows no ${runtime}")
  endif()
  get_filename_component(runtime_path "${runtime_path}" REALPATH)
  get_filename_component(runtime_dir "${runtime_path}" DIRECTORY)
  list(APPEND TRANSFORMACJA_WINDOWS_RUNTIME_DIRS "${runtime_dir}")
endforeach()
list(REMOVE_DUPLICATES TRANSFORMACJA_WINDOWS_RUNTIME_DIRS)
list(JOIN TRANSFORMACJA_WINDOWS_RUNTIME_DIRS "\n" runtime_dirs_text)
file(WRITE "${PROJECT_BINARY_DIR}/windows-runtime-dirs.txt" "${runtime_dirs_text}\n")
