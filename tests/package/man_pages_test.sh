#!/bin/sh
# The manual pages match the programs: every option a program's --help names is described in
# its page, and the window's chart menu is in oscyloskop(1).
# Usage: man_pages_test.sh BIN_DIR SOURCE_DIR
set -eu
bin_dir=$(cd "$1" && pwd)
man_dir=$(cd "$2/packaging/man" && pwd)
failures=0

# A page's text with roff's escaped hyphens made plain.
page_text() { sed 's/\\-/-/g' "$man_dir/$1"; }

for pair in oscyloskop:oscyloskop.1 kartolok:kartolok.1 oscyloskop-record:oscyloskop-record.1 \
  oscyloskop-capture:oscyloskop-capture.1 oscyloskop-server:oscyloskop-server.1 \
  oscyloskop-setup:oscyloskop-setup.8; do
  program=${pair%%:*}
  page=${pair#*:}
  options=$("$bin_dir/$program" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
  [ -n "$options" ] || { echo "FAIL: $program --help names no option"; failures=$((failures + 1)); }
  for option in $options; do
    if page_text "$page" | grep -q -- "$option\\b"; then
      :
    else
      echo "FAIL: $page does not describe $option"
      failures=$((failures + 1))
    fi
  done
done

for text in "Zapisz wykres jako obraz" "Kopiuj wykres do schowka"; do
  page_text oscyloskop.1 | grep -q "$text" || {
    echo "FAIL: oscyloskop.1 does not describe the chart's menu ($text)"
    failures=$((failures + 1))
  }
done

[ "$failures" -eq 0 ] || exit 1
echo "PASS: every option of the programs' --help is in their manual pages"
