#!/bin/bash
# korvane as a user starts it: under Xvfb, with a JACK dummy server of the test's own. The splash
# is a window titled "Korvane", "OK" shows "Korvane V3.0", and Play makes sound on the server's
# ports (a second recorded with jack_rec is not silent). Without a server, Play plays silently
# and a message says so.
# With live-midi, the setup untouched and nothing pressed, a note a JACK MIDI client plays into
# Korvane's own port is heard (Live mode, the default).
# usage: desktop_jack_test.sh KORVANE [with-server|without-server|live-midi]
set -u
korvane=$1
mode=${2:-with-server}
work=$(mktemp -d /tmp/korvane-jack-ui-XXXXXX)
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Without a server this is the buffered (Classic) mode's case: the message comes with Play.
# Live mode tells it as soon as the panel is up (live_midi_jack_test.sh).
if [ "$mode" = without-server ]; then
    mkdir -p "$XDG_CONFIG_HOME/Korvane"
    printf '[Audio]\nMode=Classic\n' >"$XDG_CONFIG_HOME/Korvane/Korvane3.INI"
fi
export JACK_DEFAULT_SERVER=korvane-ui-$$ JACK_NO_START_SERVER=1
jpid=
cleanup() {
    [ -n "$jpid" ] && kill "$jpid" 2>/dev/null && wait "$jpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

if [ "$mode" != without-server ]; then
    # Servers started at once on one machine take turns (as the other JACK tests' do); a start
    # that fails is tried again.
    exec 9>>/tmp/korvane-jackd-start.lock
    # A turn is a courtesy: a start held up by a stuck one goes ahead after a minute.
    flock -w 60 9 || true
    for _ in 1 2 3; do
        jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 44100 -p 441 >"$work/jackd.log" 2>&1 &
        jpid=$!
        jack_wait -w -t 20 >/dev/null && break
        kill "$jpid" 2>/dev/null; wait "$jpid" 2>/dev/null; jpid=
    done
    flock -u 9
    [ -n "$jpid" ] || fail "the JACK server did not start"
fi

cat >"$work/session.sh" <<'SESSION'
#!/bin/bash
set -u
korvane=$1; work=$2; mode=$3
fail() { echo "FAIL: $*"; kill "$kpid" 2>/dev/null; exit 1; }
"$korvane" >"$work/korvane.log" 2>&1 &
kpid=$!
timeout 30 xdotool search --sync --onlyvisible --name '^Korvane$' >/dev/null || fail "no window titled Korvane"
# "OK" is usable once every window exists; clicking it before does nothing.
eval "$(xdotool search --onlyvisible --name '^Korvane$' getwindowgeometry --shell | head -5)"
for _ in $(seq 150); do
    xdotool mousemove $((X + WIDTH - 56)) $((Y + HEIGHT - 27)) click 1
    xdotool search --onlyvisible --name '^Korvane V3.0$' >/dev/null && break
    sleep 0.2
done
panel=$(xdotool search --onlyvisible --name '^Korvane V3.0$' | head -1)
[ -n "$panel" ] || fail "OK did not show the panel titled Korvane V3.0"
xdotool search --onlyvisible --name '^Korvane$' >/dev/null && fail "the splash is still shown"
eval "$(xdotool getwindowgeometry --shell "$panel" | head -5)"
# The Play switch: the Global section sits at (0, 300) of the client area, under the menu.
menu=$((HEIGHT - 410))
[ "$mode" = live-midi ] || xdotool mousemove $((X + 56)) $((Y + menu + 341)) click 1
if [ "$mode" = live-midi ]; then
    for _ in $(seq 100); do jack_lsp | grep -qx 'Korvane:Korvane' && break; sleep 0.1; done
    jack_lsp | grep -qx 'Korvane:Korvane' || fail "korvane has no MIDI input port Korvane"
    # An A4 every half second, half a second long.
    jack_midiseq seq 22050 0 69 11025 >/dev/null 2>&1 &
    spid=$!
    for _ in $(seq 100); do jack_lsp | grep -qx 'seq:out' && break; sleep 0.1; done
    jack_connect seq:out Korvane:Korvane || fail "cannot connect seq:out to Korvane:Korvane"
    jack_rec -f "$work/play.wav" -d 1 -b 16 'Korvane:outport 0' >/dev/null 2>&1 || fail "jack_rec failed"
    kill "$spid"; wait "$spid" 2>/dev/null
    [ -n "${KORVANE_SHOT:-}" ] && import -window root "$KORVANE_SHOT"
    peak=$(sox "$work/play.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    freq=$(sox "$work/play.wav" -n stat 2>&1 | awk '/Rough   frequency/ {print $3}')
    echo "a note from seq:out, recorded: peak $peak, rough frequency $freq Hz"
    awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || fail "the note is not heard (peak $peak)"
elif [ "$mode" = with-server ]; then
    port=
    for _ in $(seq 300); do
        port=$(jack_lsp 2>/dev/null | grep -i '^korvane.*out' | head -1)
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || fail "korvane has no output port on the server"
    jack_rec -f "$work/play.wav" -d 1 -b 16 "$port" >/dev/null 2>&1 || fail "jack_rec failed"
    peak=$(sox "$work/play.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    echo "recorded from $port, peak $peak"
    awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || fail "the recording is silent (peak $peak)"
else
    # The stream falls back to the clock, and a message says the output is silent.
    timeout 30 xdotool search --sync --onlyvisible --name '^Korvane$' >/dev/null || fail "no message about the silent output"
fi
# A termination signal ends korvane as closing it does.
kill -TERM "$kpid"; wait "$kpid"; rc=$?
[ "$rc" = 0 ] || fail "korvane ended with status $rc on SIGTERM"
exit 0
SESSION
chmod +x "$work/session.sh"
# A display number of its own, so tests started together do not race for one.
xvfb-run -a -n $((200 + $$ % 700)) -s '-screen 0 1280x1024x24' "$work/session.sh" "$korvane" "$work" "$mode"
