#!/bin/sh
# Usage: tools/build-flags.sh SRC_DIR FLAGS
# The objects under SRC_DIR are reused between builds only when they were
# compiled with the same extra flags: when FLAGS differ from the ones the
# stamp file records, the objects go and the stamp is rewritten.
set -eu
src=$1
flags=$2
stamp="$src/.build-flags"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$flags" ]; then
  rm -f "$src"/*.o "$src"/*/*.o "$src"/*.so "$src"/*.dep "$src"/*/*.dep
  printf '%s\n' "$flags" >"$stamp"
fi
