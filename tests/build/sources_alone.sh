#!/usr/bin/env bash
# Each source of the C++ core compiles by itself (`-fsyntax-only`, warnings as errors), as it
# must for the unit sets of shadecast-derive/core/units to group the sources however their costs
# say: a source that leans on what an earlier source of its unit included breaks the day the
# sets change. The layers' all.cpp files and the units are groupings, not sources.
#
#   tests/build/sources_alone.sh [CXX]
set -euo pipefail
cxx=${1:-c++}
cd "$(dirname "$0")/../../shadecast-derive"

sources=()
for source in core/*/*.cpp; do
  case $source in
    core/units/* | */all.cpp | */full_grammar.cpp) ;;
    *) sources+=("$source") ;;
  esac
done
((${#sources[@]})) || { echo "sources_alone: no sources under core/" >&2; exit 1; }

failed=$(printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} sh -c \
  '"$0" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Icore "$1" 2>/dev/null || echo "$1"' \
  "$cxx" {})
if [[ -n $failed ]]; then
  echo "sources that do not compile by themselves:" >&2
  echo "$failed" >&2
  echo "(\`$cxx -std=c++20 -fsyntax-only -Icore <source>\` in shadecast-derive shows why)" >&2
  exit 1
fi
echo "${#sources[@]} sources compile by themselves"
