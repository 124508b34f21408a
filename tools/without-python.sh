#!/bin/sh
# Runs a command on this machine as if no Python were installed: every
# /usr/bin/python3* executable is covered by an empty file (bind-mounted
# over its target, so it exists but cannot run), the PATH loses its pyenv
# entries, and VANTORQ_PYTHON is unset.  Needs a mount namespace of its own:
#   unshare -m tools/without-python.sh R CMD check --as-cran Vantorq_0.1.0.tar.gz
set -eu
empty=$(mktemp)
for f in /usr/bin/python3*; do
  [ -e "$f" ] || continue
  mount --bind "$empty" "$(readlink -f "$f")"
done
PATH=$(printf '%s' "$PATH" | tr ':' '\n' | grep -v pyenv | paste -sd: -)
export PATH
unset VANTORQ_PYTHON
if command -v python3 >/dev/null 2>&1 && python3 -c '' 2>/dev/null; then
  echo "a python3 still runs: $(command -v python3)" >&2
  exit 1
fi
exec "$@"
