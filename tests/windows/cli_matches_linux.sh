#!/usr/bin/env bash
# korvel-cli.exe under Wine against the Linux korvel-cli: the same files, byte for byte, and the
# same messages and exit statuses, for info, convert and stamp on the sample cards as BMP, PNG and
# GIF, and info and convert on every PNG and GIF of the fuzz corpora (odd depths, interlacing,
# transparency, animations, broken files), with every file in a folder of Japanese name.
#   cli_matches_linux.sh WINE_RUN WINDOWS_CLI LINUX_CLI SAMPLES_DIR FUZZ_CORPUS_DIR
# Paths are given relative to the work folder, which Wine maps to the same folder: the Windows
# program is handed them with '\', and its messages are compared with '\' read as '/'.
set -uo pipefail
wine_run=$1 win_cli=$2 linux_cli=$3 samples=$4 corpus=$5
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p カード/win カード/linux
for f in "$samples"/*.bmp; do cp "$f" "カード/$(basename "$f" .bmp)値札.bmp"; done
cp "$(dirname "$samples")/tag00.bmp" カード/タグ.bmp
cp "$(dirname "$samples")/font00.bmp" カード/字.bmp  # not of a card's size
# The cards as PNG (written by the Linux program) and as GIF (made from its description of them).
for card in card4 card8 card24; do
  "$linux_cli" convert "$samples/$card.bmp" -o "カード/${card}値札.png" >/dev/null || exit 1
done
for card in card4 card8; do
  "$linux_cli" info "$samples/$card.bmp" --palette --pixels | "$here/gif-from-info" "カード/${card}値札.gif" ||
    exit 1
done
mkdir -p カード/試験
cp "$corpus"/png/* "$corpus"/gif/* カード/試験/

failures=0 runs=0
# run NAME ARGS...: ARGS with @ standing for the side's output folder (win or linux).
run() {
  local name=$1
  shift
  runs=$((runs + 1))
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
# PNG and GIF cards: read as the same DIB, stamped, and written back as PNG or BMP by the name.
picture_cards=(カード/card4値札.png カード/card8値札.png カード/card24値札.png カード/card4値札.gif
  カード/card8値札.gif)
for card in "${picture_cards[@]}"; do
  base=$(basename "$card" | tr . -)
  run "info $base" info "$card" --palette --pixels
  run "convert $base to PNG" convert "$card" -o "カード/@/$base-8bit.png" --format 8bit
  run "convert $base halftone" convert "$card" -o "カード/@/$base-halftone.bmp" --format halftone
  run "stamp $base as PNG" stamp "$card" -o "カード/@/$base-price.png" --price 1980
  run "stamp $base as BMP" stamp "$card" -o "カード/@/$base-so.bmp" --sold-out --colors palette
done
run "stamp PNG and GIF into a folder" stamp "${picture_cards[@]}" --out-dir "カード/@/絵" --price 50
for file in カード/試験/*; do
  base=$(basename "$file")
  run "info $base" info "$file" --palette --pixels
  run "convert $base" convert "$file" -o "カード/@/$base.png"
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

echo "$runs runs compared, $failures failures"
((failures == 0))
