#!/usr/bin/env bash
# run-on-screen.sh PROGRAM [ARGS...]
# Runs a test program on a virtual screen (Xvfb) with the X11 platform, so
# its windows are shown, mapped and painted as on a desktop; the shared test
# main then keeps that platform instead of the offscreen one. Skips (77)
# where xvfb-run is missing.
set -euo pipefail
if ! command -v xvfb-run >/dev/null; then
    echo "run-on-screen: xvfb-run is missing; skipped"
    exit 77
fi
# No window of ours draws with OpenGL. Where Mesa's drivers are installed,
# the X11 platform loads one for its OpenGL support and unloads it at exit,
# and the leak checker of the sanitizer build then reports a block of it
# that no suppression can name (its library is gone).
export QUVIX_ON_SCREEN=1 QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none
# Screens started side by side would all try the first free number (the
# lock file comes only once the server runs): each starts its search apart.
exec xvfb-run -a -n $((100 + $$ % 3000)) -s "-screen 0 1400x1000x24" "$@"
