#!/usr/bin/env bash
# korvel-cli.exe under Wine against the Linux korvel-cli: the same files, byte for byte, and the
# same messages and exit statuses, for info, convert and stamp on the sample cards, with every
# file in a folder of Japanese name.
#   cli_matches_linux.sh WINE_RUN WINDOWS_CLI LINUX_CLI SAMPLES_DIR
# Paths are given relative to the work folder, which Wine maps to the same folder: the Windows
# program is handed them with '\', and its messages are compared with '\' read as '/'.
set -uo pipefail
wine_run=$1 win_cli=$2 linux_cli=$3 samples=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p カード/win カード/linux
for f in "$samples"/*.bmp; do cp "$f" "カード/$(basename "$f" .bmp)値札.bmp"; done
cp "$(dirname "$samples")/tag00.bmp" カード/タグ.bmp
cp "$(dirname "$samples")/font00.bmp" カード/字.bmp  # not of a card's size

failures=0
# run NAME ARGS...: ARGS with @ standing for the side's output folder (win or linux).
run() {
  local name=$1
  shift
  local linux_args=() win_args=() a
  for a in "$@"; do
    linux_args+=("${a//@/linux}")
    a=${a//@/win}
    win_args+=("${a//\//\\}")
  done
  "$linux_cli" "${linux_args[@]}" >linux.out 2>linux.err
  local linux_status=$?
  "$wine_run" "$win_cli" "${win_args[@]}" >win.out 2>win.err
  local win_status=$?
  sed -i 's#\\#/#g; s#/win/#/linux/#g' win.out win.err
  if [[ $win_status != "$linux_status" ]] || ! cmp -s win.out linux.out || ! cmp -s win.err linux.err; then
    echo "FAIL: $name: exit $win_status (Linux $linux_status)"
    diff linux.out win.out | head -20
    diff linux.err win.err | head -20
    failures=$((failures + 1))
  fi
}

cards=(カード/card4値札.bmp カード/card8値札.bmp カード/card24値札.bmp)
for card in "${cards[@]}"; do
  base=$(basename "$card" .bmp)
  run "info $base" info "$card" --palette --pixels
  # Every format, and both colour reductions of a 24-bit card: the palettes must be the same.
  for format in 1bit 4bit 4bit-rle 8bit 8bit-rle 24bit halftone halftone-bw; do
    run "convert $base $format" convert "$card" -o "カード/@/$base-$format.bmp" --format "$format"
  done
  run "convert $base high" convert "$card" -o "カード/@/$base-high.bmp" --format 4bit --reduction high
  run "convert $base mono" convert "$card" -o "カード/@/$base-mono.bmp" --format 1bit --mono-color 336699
  run "stamp $base price" stamp "$card" -o "カード/@/$base-price.bmp" --price 1980
  run "stamp $base sold out" stamp "$card" -o "カード/@/$base-so.bmp" --sold-out --colors palette
done
run "stamp into a folder" stamp "${cards[@]}" --out-dir "カード/@/出力" --price 5
run "stamp with the masks given" stamp "${cards[1]}" -o "カード/@/masks.bmp" --price 7 \
  --tag カード/タグ.bmp --high 1 --low 2
# Price lists in UTF-8 and in Shift_JIS (the system's converter on each side), their cards taken
# from the list's folder, with lines that fail: a picture of the wrong size, a missing card, a
# bad price.
printf '%s\n' 'カード,金額' 'card8値札.bmp,"1,280"' 'card4値札.bmp,完売' $'card24値札.bmp\t¥5' \
  '字.bmp,1' '無い.bmp,2' 'card8値札.bmp,12.5' >カード/一覧.csv
iconv -f UTF-8 -t CP932 カード/一覧.csv | sed 's/$/\r/' >カード/一覧sjis.csv
run "stamp a price list" stamp --prices カード/一覧.csv --out-dir "カード/@/一覧"
run "stamp a Shift_JIS price list" stamp --prices カード/一覧sjis.csv --out-dir "カード/@/一覧sjis"
# Errors: the Japanese message of a picture of the wrong size, a missing file, a usage error.
run "stamp a picture of another size" stamp カード/字.bmp -o "カード/@/no.bmp" --price 1
run "info of a missing file" info カード/無い.bmp
run "usage error" stamp "${cards[0]}" --price 1

# On a console the same message is written as UTF-16 (WriteConsoleW); Wine's console shows it on
# the terminal script(1) gives it, moving the cursor instead of writing blanks.
expected="korvel-cli: カード\\字.bmp: 画像がカードサイズではありません"
shown=$(script -qec "'$wine_run' '$win_cli' stamp 'カード\\字.bmp' -o 'カード\\no.bmp' --price 1" /dev/null |
  sed 's/\x1b\[1C/ /g; s/\x1b\[[0-9;?]*[a-zA-Z]//g; s/\r//g')
if [[ "$shown" != "$expected" ]]; then
  echo "FAIL: the console shows '$shown', not '$expected'"
  failures=$((failures + 1))
fi

for f in $(cd カード/linux && find . -type f | sort); do
  if ! cmp -s "カード/linux/$f" "カード/win/$f"; then
    echo "FAIL: カード/win/$f differs from the Linux program's"
    failures=$((failures + 1))
  fi
done
[[ $(cd カード/linux && find . -type f | sort) == $(cd カード/win && find . -type f | sort) ]] ||
  { echo "FAIL: the two programs wrote different files"; failures=$((failures + 1)); }

echo "$failures failures"
((failures == 0))
