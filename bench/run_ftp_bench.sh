#!/usr/bin/env bash
# Times ftp_fetch against curl on the same 2 MiB file from one local
# pyftpdlib server: 20 runs each, alternating, each a whole session (connect,
# login, RETR, quit). Prints the medians and their ratio, then the peak heap
# of one transfer. Usage: bench/run_ftp_bench.sh [BUILD_DIR] (default
# build-bench, configured with -DQUILT_BENCH=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=20
fetch=$build/bench/ftp_fetch
heap=$build/bench/ftp_fetch_heap
[ -x "$fetch" ] && [ -x "$heap" ] || { echo "build $build with -DQUILT_BENCH=ON first" >&2; exit 1; }

tree=$(mktemp -d)
fifo=$tree/stdin
mkfifo "$fifo"
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$tree"
}
trap cleanup EXIT
head -c 2097152 /dev/urandom >"$tree/big.bin"
/usr/bin/python3 "$root/tests/support/serve_ftp_tree.py" "$tree" <"$fifo" >"$tree/port" &
server=$!
exec 3>"$fifo" # the server runs while this stays open
for _ in $(seq 100); do [ -s "$tree/port" ] && break; sleep 0.05; done
port=$(head -n1 "$tree/port")
[ -n "$port" ] || { echo "server did not start" >&2; exit 1; }

now() { date +%s%N; }
ours=() theirs=()
for i in $(seq "$runs"); do
  t0=$(now); "$fetch" 127.0.0.1 "$port" /big.bin >/dev/null; t1=$(now)
  curl -s -o /dev/null "ftp://127.0.0.1:$port/big.bin"; t2=$(now)
  ours+=($(( (t1 - t0) / 1000 ))) theirs+=($(( (t2 - t1) / 1000 )))
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
m_ours=$(median "${ours[@]}")
m_theirs=$(median "${theirs[@]}")
echo "runs: $runs each, alternating; 2 MiB file from pyftpdlib on 127.0.0.1"
echo "ftp_fetch median: ${m_ours} us"
echo "curl      median: ${m_theirs} us"
awk -v a="$m_ours" -v b="$m_theirs" 'BEGIN {printf "ratio ftp_fetch/curl: %.3f\n", a / b}'
"$heap" 127.0.0.1 "$port" /big.bin
