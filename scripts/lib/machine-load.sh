# Sourced by scripts/load-test and scripts/soak-tests: busy loops that keep cores occupied, and
# how busy the machine's cores were between two readings of /proc/stat.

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

# All cores' time so far, in clock ticks: "total idle" (idle counts waiting for I/O too).
cpu_ticks() {
  local user nice system idle iowait irq softirq steal
  read -r _ user nice system idle iowait irq softirq steal _ </proc/stat
  echo "$((user + nice + system + idle + iowait + irq + softirq + steal)) $((idle + iowait))"
}

# The busy share of all cores, in percent, between two cpu_ticks readings: busy_pct "$a" "$b".
busy_pct() {
  local total0 idle0 total1 idle1
  read -r total0 idle0 <<<"$1"
  read -r total1 idle1 <<<"$2"
  if [ "$total1" -le "$total0" ]; then echo 0; return; fi
  echo $((100 * ((total1 - total0) - (idle1 - idle0)) / (total1 - total0)))
}
