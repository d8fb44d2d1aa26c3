#!/bin/sh
# Counts the instructions of 200 keystrokes typed into a worksheet window of
# 100 and of 20,000 rows (BM_TypeCharacter, counted block only) and fails
# when the large sheet costs more than 10% above the small one.
# Usage: bench/callgrind_typing.sh [path to brondel_bench]
set -e
bench=${1:-build/bench/brondel_bench}
out=$(mktemp -d)
count() {
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/$1.out" \
    "$bench" --benchmark_filter="BM_TypeCharacter/$1\$" --benchmark_min_time=0.001 >/dev/null 2>"$out/$1.log"
  sed -n 's/^totals: //p' "$out/$1.out" | head -n 1
}
small=$(count 100)
large=$(count 20000)
rm -rf "$out"
echo "instructions for 200 keystrokes: 100 rows $small, 20000 rows $large"
awk -v s="$small" -v l="$large" 'BEGIN { if (s + 0 <= 0) exit 2; r = l / s; printf "ratio %.3f\n", r; exit (r > 1.10) }'
