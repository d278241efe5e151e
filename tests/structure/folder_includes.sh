#!/bin/sh
# Each folder's README says what the folder may depend on ("May depend on: `card/`, ...");
# its code includes nothing of the program's other folders beyond those, and nothing of Qt
# where the README says "Never on Qt" or "No Qt", not even through the program's own headers it
# includes. Every folder of code has such a line. The rooms of the window (ui/chart/, ...) are
# folders of their own: one room includes another only where its README allows it.
# Usage: folder_includes.sh SOURCE_DIR
set -eu
cd "$1"
failures=0
code_folders="acquisition app capture card command_line errors files formats fuzz measurements python results scpi
  session settings spectrum traces tools/capture tools/kartolok tools/record tools/server
  $(find ui -mindepth 1 -maxdepth 1 -type d | sort)"
top_folders="acquisition app capture card command_line errors files formats fuzz measurements python results"
top_folders="$top_folders scpi session settings spectrum traces ui tools"

# The folder's "May depend on" paragraph, on one line.
rule_of() {
  awk '/May depend on:/ { on = 1 } on && /^$/ { exit } on { printf "%s ", $0 }' "$1/README.md"
}

# qt_reached_from FILE: the first of the program's files FILE includes, directly or through
# others, that includes a Qt header ("a.h -> b.h"), or nothing.
qt_reached_from() {
  queue=$1
  seen=" $1 "
  while [ -n "$queue" ]; do
    current=${queue%% *}
    case "$queue" in *" "*) queue=${queue#* } ;; *) queue="" ;; esac
    if grep -q -e '^#include <Q' -e '^#include <qcustomplot' "$current"; then
      echo "$current"
      return
    fi
    # Include paths carry no blanks: a list split at blanks is the list of includes.
    # shellcheck disable=SC2013
    for include in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$current"); do
      [ -f "$include" ] || continue
      case "$seen" in *" $include "*) continue ;; esac
      seen="$seen$include "
      queue="${queue:+$queue }$include"
    done
  done
}

for folder in $code_folders; do
  rule=$(rule_of "$folder")
  if [ -z "$rule" ]; then
    echo "FAIL: $folder/README.md does not say what the folder may depend on"
    failures=$((failures + 1))
    continue
  fi
  # shellcheck disable=SC2016 # the backquotes are the README's own
  allowed=$(printf '%s\n' "$rule" | grep -o '`[a-z_/]*/`' | tr -d '`' | tr '\n' ' ')
  no_qt=no
  printf '%s\n' "$rule" | grep -qi -e 'never on qt' -e 'no qt' && no_qt=yes
  # Source file names carry no blanks: a list split at blanks is the list of files.
  files=$(find "$folder" -name '*.cpp' -o -name '*.h')
  for file in $files; do
    includes=$(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
    for include in $includes; do
      top=${include%%/*}
      case " $top_folders " in *" $top "*) ;; *) continue ;; esac
      case "$top" in tools | ui) top=$(printf '%s\n' "$include" | cut -d/ -f1-2) ;; esac
      case "$top/" in "$folder/" | "$folder"/*) continue ;; esac
      case " $allowed " in *" $top/ "* | *" ${top%%/*}/ "*) continue ;; esac
      echo "FAIL: $file includes $include; $folder/README.md allows: ${allowed:-nothing}"
      failures=$((failures + 1))
    done
    if [ "$no_qt" = yes ]; then
      qt=$(qt_reached_from "$file")
      if [ -n "$qt" ]; then
        echo "FAIL: $file reaches Qt ($qt); $folder/README.md says the folder never uses it"
        failures=$((failures + 1))
      fi
    fi
  done
done

[ "$failures" -eq 0 ] || exit 1
echo "PASS: every folder includes only what its README allows"
