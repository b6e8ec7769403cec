# Read after CMake's platform files (see mingw-w64-x86_64.cmake): library
# searches find static archives before import libraries.
set(CMAKE_FIND_LIBRARY_SUFFIXES ".a" ".dll.a" ".lib")
