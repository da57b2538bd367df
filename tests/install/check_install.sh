#!/usr/bin/env bash
# check_install.sh CMAKE BUILD_DIR CONTENT_DIR
# Installs BUILD_DIR into a temporary prefix and checks the prefix a player or packager gets.
set -euo pipefail
cmake=$1 build=$2 content=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$tmp/first" >/dev/null

# One listing check covers every installed file but the content, which must be the build's.
expected="bin/roadhaul
etc/default/roadhaul-server
lib/systemd/system/roadhaul-server.service
share/applications/roadhaul.desktop
share/doc/roadhaul/README.md
share/doc/roadhaul/copyright
share/icons/hicolor/128x128/apps/roadhaul.png
share/icons/hicolor/256x256/apps/roadhaul.png
share/icons/hicolor/48x48/apps/roadhaul.png
share/man/man6/roadhaul.6
share/metainfo/roadhaul.metainfo.xml"
actual=$(cd "$tmp/first" && find . -path ./share/roadhaul -prune -o -type f -print | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"
diff -rq "$content" "$tmp/first/share/roadhaul" >/dev/null || fail "share/roadhaul differs from $content"
# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
for size in 48 128 256; do
  icon="$tmp/first/share/icons/hicolor/${size}x${size}/apps/roadhaul.png"
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "the ${size}px icon is not a PNG"
  [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "the ${size}px icon is $(png_size "$icon")"
done

# The man page names every option --help lists.
man="$tmp/first/share/man/man6/roadhaul.6"
# (Read once: a "sed | grep -q" pipe fails at random under pipefail when grep stops early.)
man_text=$(sed 's/\\-/-/g' "$man")
for option in $("$tmp/first/bin/roadhaul" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$option" <<<"$man_text" || fail "the man page lacks $option"
done

# The unit names the installed binary and settings file, so it is checked before the move.
unit="$tmp/first/lib/systemd/system/roadhaul-server.service"
grep -q "^ExecStart=$tmp/first/bin/roadhaul --server " "$unit" || fail "the unit does not start the installed binary"
grep -q "^EnvironmentFile=-$tmp/first/etc/default/roadhaul-server$" "$unit" || fail "the unit does not read the settings"
if command -v systemd-analyze >/dev/null; then
  MANPATH="$tmp/first/share/man" systemd-analyze verify "$unit" || fail "systemd-analyze verify"
fi
# The unit's command line, filled from the installed settings file as systemd fills it (each
# ${VAR} one argument), starts a server that SIGTERM ends with status 0. Port 0: any free one.
declare -A setting=()
while IFS='=' read -r key value; do
  [[ $key =~ ^ROADHAUL_[A-Z_]+$ ]] && setting[$key]=$value
done <"$tmp/first/etc/default/roadhaul-server"
setting[ROADHAUL_PORT]=0
server_args=()
set -f
for word in $(sed -n 's/^ExecStart=//p' "$unit"); do
  if [[ $word =~ ^\$\{([A-Z_]+)\}$ ]]; then
    [ -n "${setting[${BASH_REMATCH[1]}]+set}" ] || fail "the settings file lacks ${BASH_REMATCH[1]}"
    server_args+=("${setting[${BASH_REMATCH[1]}]}")
  else
    server_args+=("${word//%S/$tmp/state}")
  fi
done
set +f
"${server_args[@]}" 2>"$tmp/server.log" &
server=$!
for _ in $(seq 100); do
  grep -q "Server started on port=" "$tmp/server.log" && break
  kill -0 $server 2>/dev/null || break
  sleep 0.1
done
grep -q "Server started on port=" "$tmp/server.log" || { kill $server 2>/dev/null || true
  fail "the unit's command line did not start the server: $(cat "$tmp/server.log")"; }
kill -TERM $server
set +e
wait $server
status=$?
set -e
[ $status -eq 0 ] || fail "the server ended with status $status after SIGTERM"
[ -s "$tmp/state/roadhaul-server/roadhaul.log" ] || fail "the server wrote no log into its state folder"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$tmp/first/share/applications/roadhaul.desktop" || fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$tmp/first/share/metainfo/roadhaul.metainfo.xml" || fail "appstreamcli validate"
fi

# A moved prefix still finds its content.
mv "$tmp/first" "$tmp/moved"
game="$tmp/moved/bin/roadhaul"
"$game" --version | grep -Eq '^roadhaul [0-9]+\.[0-9]+' || fail "--version"
"$game" --headless --scene 2 --frames 10 --data-dir "$tmp/data" 2>"$tmp/run.log" || fail "the moved game failed: $(cat "$tmp/run.log")"
grep -q "Scene 2 loaded" "$tmp/run.log" || fail "the moved game did not load the town: $(cat "$tmp/run.log")"

# Without its content it says where it looked and ends with status 1.
mv "$tmp/moved/share/roadhaul" "$tmp/away"
set +e
"$game" --headless --frames 1 --data-dir "$tmp/data" 2>"$tmp/missing.log"
status=$?
set -e
[ $status -eq 1 ] || fail "a missing content folder ended with status $status, not 1"
grep -qF "No readable content folder (tried $tmp/moved/bin/content, $tmp/moved/share/roadhaul)" "$tmp/missing.log" ||
  fail "no clear error for a missing content folder: $(cat "$tmp/missing.log")"
echo "install: the moved prefix runs"
