#!/bin/sh
# Runs one test command on an X server of its own, so that tests running at
# the same time never share a pointer, a keyboard focus or a screen.
#
#   own_display.sh COMMAND [ARGUMENT...]
#
# Xvfb chooses a free display number itself and reports it on a file
# descriptor once it accepts clients (-displayfd), so that servers started at
# the same moment never race for a number.  Listing the tests needs no display.
case " $* " in
*" --gtest_list_tests "*) exec "$@" ;;
esac

# -noreset: the server does not reset when the test's last client leaves; a
# SIGTERM that arrives during such a reset can be lost, leaving the server up.
ready=$(mktemp "${TMPDIR:-/tmp}/pentari-display.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$ready" 2>/dev/null &
server=$!

# Asks the server to end, and ends it after a second if it has not.
stop_server() {
    kill "$server" 2>/dev/null
    waited=0
    while kill -0 "$server" 2>/dev/null && [ "$waited" -lt 20 ]; do
        sleep 0.05
        waited=$((waited + 1))
    done
    kill -9 "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -f "$ready"
}
trap stop_server EXIT
trap 'exit 143' TERM INT

# The number arrives with a newline when the server is ready (at most 20 s).
tries=0
until grep -q . "$ready" 2>/dev/null; do
    if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 400 ]; then
        echo "own_display.sh: no X server could be started" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
done
DISPLAY=:$(head -n 1 "$ready")
export DISPLAY

"$@"
