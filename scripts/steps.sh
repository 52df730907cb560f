# Helpers of the scripts: a step prints one line and sends the output of its
# commands to a log file; the log is shown only when the step fails.
# Sourced by setup, main, test and test-windows, each of which sets `me` to
# its name first.

# progress_in LOG: how far the command writing LOG has come, as its own
# counters say: ninja's "[120/347]", ctest's "120/830 Test"; empty when LOG
# holds neither.
progress_in() {
  local counted
  counted=$(grep -aoE '^\[[0-9]+/[0-9]+\]|^ *[0-9]+/[0-9]+ Test' "$1" 2>/dev/null | tail -n 1 || true)
  case "$counted" in
    \[*) counted=${counted#[}; counted=${counted%]}; echo "${counted%/*} of ${counted#*/} build steps done" ;;
    *Test) counted=${counted%% Test}; counted=${counted// /}; echo "${counted%/*} of ${counted#*/} tests done" ;;
  esac
}

# run_logged LOG WHAT COMMAND...: runs COMMAND with its output appended to LOG
# and, every 30 seconds while it runs, prints one line of how far it has come
# ("me: WHAT: 120 of 347 build steps done, 1 min 30 s"), so that a long build
# or test run is never silent. Returns COMMAND's exit status.
run_logged() {
  local log=$1 what=$2 started=$SECONDS shown=$SECONDS pid status=0 done_so_far
  shift 2
  mkdir -p "$(dirname "$log")"
  "$@" >>"$log" 2>&1 </dev/null &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    if [ $((SECONDS - shown)) -ge 30 ] && kill -0 "$pid" 2>/dev/null; then
      shown=$SECONDS
      done_so_far=$(progress_in "$log")
      echo "$me: $what: ${done_so_far:-still running}, $(duration_since "$started")"
    fi
  done
  wait "$pid" || status=$?
  return "$status"
}

# step LOG DESCRIPTION COMMAND...: prints "me: DESCRIPTION", runs COMMAND with
# its output appended to LOG (and its progress every 30 seconds), and on
# failure shows the end of LOG and stops.
step() {
  local log=$1 description=$2
  shift 2
  echo "$me: $description"
  if ! run_logged "$log" "${description%% (log:*}" "$@"; then
    failed_step "$log" "$description"
  fi
}

# failed_step LOG DESCRIPTION: reports a failed step with the end of its log, and stops.
failed_step() {
  echo "$me: FAILED: $2" >&2
  echo "$me: the last 40 lines of $1:" >&2
  tail -n 40 "$1" | sed 's/^/  | /' >&2
  exit 1
}

# duration_since START: the time since START (an earlier value of $SECONDS), as "3 min 12 s".
duration_since() {
  local s=$((SECONDS - $1))
  if [ "$s" -ge 60 ]; then echo "$((s / 60)) min $((s % 60)) s"; else echo "$s s"; fi
}

# skipped_tests JUNIT: one line per test that ctest's JUnit report JUNIT
# lists as not run, with the reason the test gave ("Name: no npm").
skipped_tests() {
  [ -f "$1" ] || return 0
  python3 - "$1" <<'PY'
import re, sys, xml.etree.ElementTree as tree
for case in tree.parse(sys.argv[1]).getroot().iter("testcase"):
    if case.get("status") != "notrun":
        continue
    output = case.findtext("system-out") or ""
    # GoogleTest prints "file:line: Skipped" and the reason on the next line.
    found = re.search(r": Skipped\r?\n(.*)", output)
    reason = found.group(1).strip() if found and found.group(1).strip() else "no reason given"
    print(f"{case.get('name')}: {reason}")
PY
}

# run_tests NAME LOG CTEST-ARGUMENTS...: runs ctest with its output in LOG and
# prints its result in one line, with the count of skipped tests and a line
# for each of them with its reason; when tests fail, prints each failed test with
# its output, and returns 1.
run_tests() {
  local name=$1 log=$2 started=$SECONDS status=0
  shift 2
  mkdir -p "$(dirname "$log")"
  echo "$me: running the $name tests (log: $log)"
  : >"$log"
  local junit
  junit="$(cd "$(dirname "$log")" && pwd)/$(basename "$log" .log).junit.xml"
  rm -f "$junit"
  run_logged "$log" "$name tests" ctest --output-junit "$junit" "$@" || status=$?
  local summary skipped
  summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
  skipped=$(skipped_tests "$junit")
  if [ -n "$skipped" ]; then
    summary="$summary, $(printf '%s\n' "$skipped" | wc -l) skipped"
  fi
  if [ "$status" -eq 0 ] && [ -n "$summary" ]; then
    echo "$me: $name: $summary, in $(duration_since "$started")"
    [ -z "$skipped" ] || printf '%s\n' "$skipped" | sed "s/^/$me: $name: skipped: /"
    return 0
  fi
  echo "$me: $name: FAILED after $(duration_since "$started"): ${summary:-ctest ended with status $status}" >&2
  # ctest's line of each failed test and the test's output that follows it.
  awk '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { show = ($0 !~ / (Passed|Skipped) /) }
    /^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ || /^The following tests/ { show = 0 }
    show { print "  | " $0 }' "$log" >&2
  sed -n '/^The following tests/,$p' "$log" | sed 's/^/  | /' >&2
  [ -n "$summary" ] || tail -n 40 "$log" | sed 's/^/  | /' >&2
  echo "$me: the whole output of ctest is in $log" >&2
  return 1
}
