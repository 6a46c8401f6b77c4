#!/usr/bin/env bash
# A bounded load run on loopback: the real program serving a generated ledger,
# wrk sending requests of logged-in clients, one run after another:
#   - the ledger page with 1, 8, 32 and 64 concurrent clients (administrator);
#   - a report (synthetic, whole ledger) with 1, 8, 32 and 64 clients;
#   - 8 concurrent writers saving new entries;
#   - 24 clients on the ledger page while 8 writers save entries.
# The server lets one address hold 32 connections (src/http/limits.h), as a
# guard against one machine taking every connection; real clients come from
# several machines. So the 64-client rows come from two addresses, 32 from
# 127.0.0.1 and 32 from ::1 at once: their requests per second and errors are
# the sum of both, their p50 and p99 the higher of the two.
# Prints one table: requests per second, latency p50 and p99, errors (socket
# errors and answers other than 2xx/3xx) and the server's memory after the run
# and at its peak. Every run lasts --duration seconds (default 10), so the
# whole run is bounded (ten runs); every request goes over the loopback
# interface, the server is stopped at the end and the temporary folder removed.
#
#   bench/load_run.sh [--entries=100000] [--duration=10]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
entries=100000
duration=10
for arg in "$@"; do
  case "$arg" in
    --entries=*) entries="${arg#*=}" ;;
    --duration=*) duration="${arg#*=}" ;;
    *) echo "usage: $0 [--entries=N] [--duration=SECONDS]" >&2; exit 2 ;;
  esac
done
command -v wrk >/dev/null || { echo "wrk is needed (scripts/setup installs it)" >&2; exit 1; }

cmake --build "$root/build" -j2 --target varlo make_ledger >/dev/null

dir="$(mktemp -d /tmp/varlo-load-XXXXXX)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

password="load-run-$RANDOM$RANDOM"
"$root/build/bench/make_ledger" --entries="$entries" --out="$dir/varlo.sqlite" --password="$password"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
base="http://127.0.0.1:$port"
(cd "$dir" && VARLO_SESSION_KEY="load-run-key-$RANDOM$RANDOM$RANDOM$RANDOM" exec "$root/build/varlo" -no-browser \
  -port "$port" >"$dir/stdout.txt" 2>"$dir/stderr.txt") &
server_pid=$!
for _ in $(seq 1 600); do
  curl -fs "$base/api/ping" >/dev/null 2>&1 && break
  sleep 0.1
done
curl -fs "$base/api/ping" >/dev/null || { echo "the program did not start:" >&2; cat "$dir/stderr.txt" >&2; exit 1; }

# The session cookie the login form gives.
login() {
  curl -s -o /dev/null -D - -H "Origin: $base" --data-urlencode "usuario=$1" --data-urlencode "senha=$password" \
    "$base/login" | tr -d '\r' | sed -n 's/^[Ss]et-[Cc]ookie: \(varlo_session=[^;]*\).*/\1/p' | head -n1
}
admin_cookie="$(login admin)"
[ -n "$admin_cookie" ] || { echo "the administrator could not log in" >&2; exit 1; }

cat >"$dir/writer.lua" <<'LUA'
wrk.method = "POST"
wrk.body = "codigocontas=1&codigoplanodecontas=1&historico=Venda+carga&valorentrada=12%2C34&redirect=%2F"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["X-Requested-With"] = "XMLHttpRequest"
wrk.headers["Cookie"] = os.getenv("LOAD_COOKIE")
wrk.headers["Origin"] = os.getenv("LOAD_ORIGIN")
LUA

memory() { awk -v f="$1" '$1 == f":" { printf "%.1f", $2 / 1024 }' "/proc/$server_pid/status"; }

# wrk's report reduced to: requests/s, p50, p99, errors, and what the errors
# were (connect/read/write/timeout/answers other than 2xx or 3xx).
summary() {
  awk '
    /Requests\/sec:/ { rps = $2 }
    $1 == "50%" { p50 = $2 }
    $1 == "99%" { p99 = $2 }
    /Socket errors:/ { gsub(",", ""); c = $4; r = $6; w = $8; t = $10 }
    /Non-2xx or 3xx responses:/ { h = $5 }
    END { printf "%10s %10s %10s %7d|%s", rps, p50, p99, c + r + w + t + h, \
          (c + r + w + t + h) ? sprintf("c%d/r%d/w%d/t%d/http%d", c, r, w, t, h) : "" }' "$1"
}

printf '%-34s %7s %10s %10s %10s %7s %9s %9s\n' "$entries entries, ${duration} s each" clients "req/s" p50 p99 errors "rss MB" "peak MB"
# When wrk stops, the requests it had in flight still run in the server and
# their connections still count against the address's 32 until answered: the
# next run would meet refusals that are the previous run's. Wait (bounded)
# until the server holds no connection but its listening ones.
settle() {
  for _ in $(seq 1 600); do
    [ "$(ss -Htan "( sport = :$port )" | grep -vc LISTEN)" -eq 0 ] && return
    sleep 0.1
  done
}

run() {  # label clients out-file wrk-arguments...
  local label="$1" clients="$2" out="$3"; shift 3
  local threads=$((clients < 2 ? clients : 2))
  wrk -t"$threads" -c"$clients" -d"${duration}s" --timeout 30s --latency "$@" >"$out" 2>&1 || true
  local line; line="$(summary "$out")"
  printf '%-34s %7s %s %9s %9s  %s\n' "$label" "$clients" "${line%%|*}" "$(memory VmRSS)" "$(memory VmHWM)" \
    "${line#*|}"
}

# wrk's latency text ("850.12us", "12.3ms", "1.02s") in milliseconds.
in_ms() {
  awk -v v="$1" 'BEGIN { n = v + 0; u = v; sub(/^[0-9.]+/, "", u)
    if (u == "us") n /= 1000; else if (u == "s") n *= 1000; else if (u == "m") n *= 60000
    printf "%.2fms", n }'
}

# 64 clients: 32 from each loopback address at once (see the top).
run64() {  # label out-prefix path wrk-arguments...
  local label="$1" out="$2" path="$3"; shift 3
  settle
  wrk -t1 -c32 -d"${duration}s" --timeout 30s --latency "$@" "http://127.0.0.1:$port$path" >"$out-v4.txt" 2>&1 &
  local v4=$!
  wrk -t1 -c32 -d"${duration}s" --timeout 30s --latency "$@" "http://[::1]:$port$path" >"$out-v6.txt" 2>&1 || true
  wait "$v4" || true
  local a b; a="$(summary "$out-v4.txt")"; b="$(summary "$out-v6.txt")"
  read -r rps_a p50_a p99_a err_a <<<"${a%%|*}"
  read -r rps_b p50_b p99_b err_b <<<"${b%%|*}"
  local p50 p99
  p50="$(printf '%s\n%s\n' "$(in_ms "$p50_a")" "$(in_ms "$p50_b")" | sort -g | tail -n1)"
  p99="$(printf '%s\n%s\n' "$(in_ms "$p99_a")" "$(in_ms "$p99_b")" | sort -g | tail -n1)"
  printf '%-34s %7s %10.2f %10s %10s %7d %9s %9s  %s\n' "$label" 64 "$(awk -v x="$rps_a" -v y="$rps_b" 'BEGIN { print x + y }')" \
    "$p50" "$p99" $((err_a + err_b)) "$(memory VmRSS)" "$(memory VmHWM)" "${a#*|} ${b#*|}"
}

report="/relatorio_financeiro?tipo_relatorio=sintetico"
for clients in 1 8 32; do
  settle
  run "ledger page" "$clients" "$dir/ledger-$clients.txt" -H "Cookie: $admin_cookie" "$base/"
done
run64 "ledger page" "$dir/ledger-64" "/" -H "Cookie: $admin_cookie"
for clients in 1 8 32; do
  settle
  run "synthetic report, whole ledger" "$clients" "$dir/report-$clients.txt" -H "Cookie: $admin_cookie" "$base$report"
done
run64 "synthetic report, whole ledger" "$dir/report-64" "$report" -H "Cookie: $admin_cookie"
export LOAD_COOKIE="$admin_cookie" LOAD_ORIGIN="$base"
settle
run "writers saving entries" 8 "$dir/writers.txt" -s "$dir/writer.lua" "$base/fluxo/salvar"
# 24 readers and 8 writers: together the 32 connections one address may hold.
settle
wrk -t2 -c8 -d"${duration}s" --timeout 30s --latency -s "$dir/writer.lua" "$base/fluxo/salvar" >"$dir/mixed-writers.txt" 2>&1 &
writers=$!
run "ledger page, 8 writers alongside" 24 "$dir/mixed-readers.txt" -H "Cookie: $admin_cookie" "$base/"
wait "$writers" || true
line="$(summary "$dir/mixed-writers.txt")"
printf '%-34s %7s %s %9s %9s  %s\n' "  the 8 writers alongside" 8 "${line%%|*}" "" "" "${line#*|}"
saved="$(sqlite3 -readonly "$dir/varlo.sqlite" "select count(*) from fluxo where historico = 'Venda carga'" 2>/dev/null || echo '?')"
echo "entries saved by the writers: $saved"
