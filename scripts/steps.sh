# Helpers of the scripts: a step prints one line and sends the output of its
# commands to a log file; the log is shown only when the step fails.
# Sourced by setup, main, test and test-windows, each of which sets `me` to
# its name first.

# step LOG DESCRIPTION COMMAND...: prints "me: DESCRIPTION", runs COMMAND with
# its output appended to LOG, and on failure shows the end of LOG and stops.
step() {
  local log=$1 description=$2
  shift 2
  echo "$me: $description"
  mkdir -p "$(dirname "$log")"
  if ! "$@" >>"$log" 2>&1 </dev/null; then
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

# run_tests NAME LOG CTEST-ARGUMENTS...: runs ctest with its output in LOG and
# prints its result in one line; when tests fail, prints each failed test with
# its output, and returns 1.
run_tests() {
  local name=$1 log=$2 started=$SECONDS status=0
  shift 2
  mkdir -p "$(dirname "$log")"
  echo "$me: running the $name tests (log: $log)"
  ctest "$@" >"$log" 2>&1 </dev/null || status=$?
  local summary
  summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
  if [ "$status" -eq 0 ] && [ -n "$summary" ]; then
    echo "$me: $name: $summary, in $(duration_since "$started")"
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
