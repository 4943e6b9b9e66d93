#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian packages only: the
# packages below that are not installed yet, and nothing else. Safe to run
# again: when every package is present it runs no apt at all.
#
# Installed packages stay at their versions where the archive allows it:
# while it installs, every installed package, and every package built from the
# same source as an installed one, is held to the installed version (a
# temporary apt preferences file, priority 990), so a -dev package comes at
# the version of the library already there instead of upgrading that library
# and all that depends on it. When a missing package needs a newer version of
# an installed one (the archive no longer has a -dev package at the installed
# library's version), that source alone is let go, and the installed packages
# this upgrades are named before the install.
#
# While another package manager (an unattended upgrade, say) holds apt's
# lock, it says so and waits for it, up to SETUP_LOCK_WAIT seconds (300),
# trying again every SETUP_LOCK_POLL seconds (5).
set -euo pipefail

packages=(
  cmake
  g++
  ninja-build
  ccache
  googletest
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libpugixml-dev
  pkg-config
  libsdl2-dev
  # The program loads SDL2 at run time (dlopen) rather than linking it.
  libsdl2-2.0-0
  libx11-dev
  libxext-dev
  libxrandr-dev
  libxtst-dev
  libxdamage-dev
  libdbus-1-dev
  dbus-daemon
  libfreetype-dev
  libfontconfig-dev
  libstb-dev
  fonts-dejavu-core
  xvfb
  xauth
  openbox
  librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

lock_wait="${SETUP_LOCK_WAIT:-300}"
lock_poll="${SETUP_LOCK_POLL:-5}"
waited=""
# Runs an apt command; while another package manager holds the lock it needs,
# says so once and tries again until the lock is free or the wait is over.
apt_waiting() {
  local deadline=$((SECONDS + lock_wait)) errors status locked
  errors="$(mktemp)"
  while :; do
    status=0 locked=0
    "$@" 2>"$errors" || status=$?
    [ "$status" -eq 0 ] || ! grep -qiE 'could not get lock|unable to lock|unable to acquire' "$errors" || locked=1
    if [ "$locked" -eq 0 ] || [ "$SECONDS" -ge "$deadline" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      # Also when the first try already came after the wait (a slow machine).
      [ "$locked" -eq 0 ] || echo "setup: the package manager's lock stayed taken" >&2
      return "$status"
    fi
    if [ -z "$waited" ]; then
      echo "setup: another package manager holds the lock; waiting for it (up to $lock_wait s)" >&2
      sed -n 's/^E: /  /p' "$errors" | head -n 1 >&2
      waited=1
    fi
    sleep "$lock_poll"
  done
}

echo "setup: installing ${missing[*]}"
apt_waiting $sudo apt-get update

# One line an installed package: name, version, source, source version.
installed="$(dpkg-query -W -f='${db:Status-Abbrev}\t${binary:Package}\t${Version}\t${source:Package}\t${source:Version}\n' |
  awk -F'\t' '$1 ~ /^ii/ {print $2 "\t" $3 "\t" $4 "\t" $5}')"
prefs="$(mktemp)"
trap 'rm -f "$prefs"' EXIT
# Writes the holds, but none for the sources named in $released.
released=" "
hold() {
  awk -F'\t' -v released="$released" 'index(released, " " $3 " ") == 0 {
    printf "Package: %s\nPin: version %s\nPin-Priority: 990\n\n", $1, $2
    if (!seen[$3 "\t" $4]++) printf "Package: src:%s\nPin: version %s\nPin-Priority: 990\n\n", $3, $4
  }' <<<"$installed" >"$prefs"
  chmod 644 "$prefs"
}
install=(apt-get install -y --no-install-recommends --no-upgrade -o "Dir::Etc::Preferences=$prefs")
# A plan only reads: it needs no lock, so another package manager cannot spoil it.
simulate=(-s -o Debug::NoLocking=true)
# Installed packages that a run would upgrade, one "name old -> new" a line.
upgrades() { sed -n 's/^Inst \([^ ]*\) \[\([^]]*\)\] (\([^ ]*\).*/\1 \2 -> \3/p' | awk '$2 != $4'; }

# Each round lets go of the sources of the held packages that apt names as
# too old ("Depends: libfoo1 (= 2) but 1 is to be installed").
planned=""
for _ in $(seq 20); do
  hold
  if plan="$("${install[@]}" "${simulate[@]}" "${missing[@]}" 2>&1)"; then
    planned=1
    break
  fi
  names="$(sed -n 's/.*Depends: \([^ :]*\).* but .* is to be installed.*/\1/p' <<<"$plan" | sort -u)"
  more=""
  for n in $names; do
    src="$(dpkg-query -W -f='${source:Package}\n' "$n" 2>/dev/null | head -n 1)" || true
    [ -n "$src" ] && [[ "$released $more" != *" $src "* ]] && more+="$src "
  done
  [ -n "$more" ] || break
  echo "setup: no longer holding ${more% }: the missing packages need newer versions" >&2
  released+="$more"
done
if [ -z "$planned" ]; then
  # Nothing more to let go of one by one: apt's own choice, holding nothing.
  released=" $(awk -F'\t' '{print $3}' <<<"$installed" | sort -u | tr '\n' ' ')"
  hold
  plan="$("${install[@]}" "${simulate[@]}" "${missing[@]}" 2>&1)" || { echo "$plan" >&2; exit 1; }
fi

changed="$(upgrades <<<"$plan")"
if [ -n "$changed" ]; then
  echo "setup: the missing packages need newer versions of these installed ones:" >&2
  sed 's/^/  /' <<<"$changed" >&2
fi
apt_waiting $sudo "${install[@]}" "${missing[@]}"
