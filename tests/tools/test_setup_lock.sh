#!/usr/bin/env bash
# tools/setup.sh while another package manager holds apt's lock, against
# stand-ins for dpkg-query, apt-get, id and sudo: it says so once, waits and
# goes on when the lock comes free; it gives up after its wait when the lock
# stays taken; a failure that is no lock fails at once.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
mkdir -p "$bin"

# One package is missing; the account is no root, so sudo runs apt.
cat >"$bin/dpkg-query" <<'EOS'
#!/usr/bin/env bash
case "$*" in
  *'${Status}'*xvfb) exit 1 ;;
  *'${Status}'*) echo "install ok installed" ;;
esac
exit 0
EOS
cat >"$bin/id" <<'EOS'
#!/usr/bin/env bash
echo 1000
EOS
cat >"$bin/sudo" <<'EOS'
#!/usr/bin/env bash
exec "$@"
EOS
# Holds the lock for the first $LOCKED calls of each kind, update and
# install (all of them when "always").
cat >"$bin/apt-get" <<'EOS'
#!/usr/bin/env bash
echo "$*" >>"$WORK/calls"
if [[ " $* " == *" -s "* ]]; then
  [[ "$*" == *"Debug::NoLocking=true"* ]] || { echo "E: simulation took the lock" >&2; exit 100; }
  echo "Inst xvfb (2:21.1 Debian:12 [amd64])"
  exit 0
fi
if [ "${FAIL_OTHERWISE:-}" = 1 ]; then
  echo "E: The repository does not have a Release file." >&2
  exit 100
fi
n=$(($(cat "$WORK/locked-$1" 2>/dev/null || echo 0) + 1))
echo "$n" >"$WORK/locked-$1"
if [ "$LOCKED" = always ] || [ "$n" -le "$LOCKED" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
echo "done: $*"
EOS
chmod +x "$bin"/*

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Runs the script with the stand-ins; its status in $status, its error output in $err.
run() {
  rm -f "$work/calls" "$work"/locked-*
  status=0
  env PATH="$bin:$PATH" WORK="$work" SETUP_LOCK_POLL=0.05 "$@" bash "$root/tools/setup.sh" >"$work/out" 2>"$work/err" ||
    status=$?
  err="$(cat "$work/err")"
}

# Taken for the update's first two tries and the install's, then free.
run LOCKED=2 SETUP_LOCK_WAIT=30
[ "$status" -eq 0 ] || fail "the lock came free, yet the run failed ($status): $err"
[ "$(grep -c "waiting for it" <<<"$err")" -eq 1 ] || fail "the wait was not said once: $err"
grep -q "held by process 4242" <<<"$err" || fail "the holder was not named: $err"
[ "$(grep -c "^update" "$work/calls")" -eq 3 ] || fail "the update was not tried again until the lock was free"
[ "$(grep -v -- " -s " "$work/calls" | grep -c "^install")" -eq 3 ] || fail "the install was not tried again"
grep -q "^done: install" "$work/out" || fail "the install did not run"

# Taken for good: the run ends after its wait and says why.
run LOCKED=always SETUP_LOCK_WAIT=1
[ "$status" -ne 0 ] || fail "a lock that stays taken ended in success"
grep -q "stayed taken" <<<"$err" || fail "the end of the wait was not said: $err"

# Any other failure ends at once, without a word about a lock.
run LOCKED=0 SETUP_LOCK_WAIT=30 FAIL_OTHERWISE=1
[ "$status" -ne 0 ] || fail "a failed update ended in success"
grep -q "waiting" <<<"$err" && fail "a failure that is no lock was waited on"
[ "$(grep -c "^update" "$work/calls")" -eq 1 ] || fail "a failure that is no lock was tried again"

[ "$failures" -eq 0 ] && echo "setup waits for the package manager's lock"
exit "$failures"
