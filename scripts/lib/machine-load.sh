# Sourced by scripts/load-test and scripts/soak-tests: busy loops that keep cores occupied, and
# how busy the cores this process may use were between two readings of /proc/stat.

busy_loop_pids=()

# Starts $1 busy loops (one core each); stop_busy_loops ends them, by their ids.
start_busy_loops() {
  local i
  for ((i = 0; i < $1; ++i)); do
    sh -c 'while :; do :; done' &
    busy_loop_pids+=($!)
  done
}

stop_busy_loops() {
  local pid
  for pid in "${busy_loop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy_loop_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy_loop_pids=()
}

# The cores this shell may run on (all of them unless taskset says otherwise), one a line.
allowed_cpus() {
  local range c
  for range in $(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' ' '); do
    for ((c = ${range%-*}; c <= ${range#*-}; ++c)); do echo "$c"; done
  done
}

# The time of those cores so far, in clock ticks: "total idle" (idle counts waiting for I/O too).
cpu_ticks() {
  awk -v cpus="$(allowed_cpus | tr '\n' ' ')" '
    BEGIN { n = split(cpus, list, " "); for (i = 1; i <= n; ++i) mine["cpu" list[i]] = 1 }
    $1 in mine { total += $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9; idle += $5 + $6 }
    END { print total, idle }' /proc/stat
}

# The busy share of those cores, in percent, between two cpu_ticks readings: busy_pct "$a" "$b".
busy_pct() {
  local total0 idle0 total1 idle1
  read -r total0 idle0 <<<"$1"
  read -r total1 idle1 <<<"$2"
  if [ "$total1" -le "$total0" ]; then echo 0; return; fi
  echo $((100 * ((total1 - total0) - (idle1 - idle0)) / (total1 - total0)))
}
