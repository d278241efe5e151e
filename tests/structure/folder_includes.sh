#!/bin/sh
# Each folder's README says what the folder may depend on ("May depend on: `card/`, ...");
# its code includes nothing of the program's other folders beyond those, and nothing of Qt
# where the README says "Never on Qt" or "No Qt". Every folder of code has such a line.
# Usage: folder_includes.sh SOURCE_DIR
set -eu
cd "$1"
failures=0
code_folders="acquisition app capture card command_line files formats fuzz measurements results settings spectrum traces
  ui tools/capture tools/kartolok tools/record"
top_folders="acquisition app capture card command_line files formats fuzz measurements results settings spectrum traces ui tools"

# The folder's "May depend on" paragraph, on one line.
rule_of() {
  awk '/May depend on:/ { on = 1 } on && /^$/ { exit } on { printf "%s ", $0 }' "$1/README.md"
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
      [ "$top" = tools ] && top=$(printf '%s\n' "$include" | cut -d/ -f1-2)
      case "$top/" in "$folder/" | "$folder"/*) continue ;; esac
      case " $allowed " in *" $top/ "*) continue ;; esac
      echo "FAIL: $file includes $include; $folder/README.md allows: ${allowed:-nothing}"
      failures=$((failures + 1))
    done
    if [ "$no_qt" = yes ] && grep -q -e '^#include <Q' -e '^#include <qcustomplot' "$file"; then
      echo "FAIL: $file includes Qt; $folder/README.md says the folder never uses it"
      failures=$((failures + 1))
    fi
  done
done

[ "$failures" -eq 0 ] || exit 1
echo "PASS: every folder includes only what its README allows"
