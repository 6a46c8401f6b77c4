#!/usr/bin/env bash
# Builds every benchmark program and runs them one after another with the same
# options (for example --entries=1000000 or --min-time=2), each printing its
# table. Name programs after -- to run only those:
#
#   bench/run.sh --entries=100000 [-- http_bench ledger_bench]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
options=()
programs=(ledger_bench dashboard_bench report_bench report_workbook_bench template_report_bench maintenance_bench
  import_bench http_bench saldos_caixas_bench recurring_bench)
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then shift; programs=("$@"); break; fi
  options+=("$1"); shift
done
cmake --build "$root/build" -j2 --target varlo "${programs[@]}" >/dev/null
for p in "${programs[@]}"; do
  echo "== $p"
  "$root/build/bench/$p" "${options[@]}"
done
