# Tests of shadecast-expand and the item finder, included from the top-level CMakeLists.txt.
