#!/usr/bin/env bash
# Installs what is missing, builds Brimlet2025 and starts it. Extra arguments go to the program
# (for example FAST, or ETH_REGS 32).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/setup.sh"
source "$here/env.sh"
configure_program
cmake --build "$root/build" --target Brimlet2025 -j "$jobs"
exec "$root/build/bin/Brimlet2025" "$@"
