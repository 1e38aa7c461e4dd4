#!/usr/bin/env bash
# The man pages the program writes from its command tree: every page lints
# clean in both groff and mandoc and has the sections a reader looks for.
#
# usage: man_lint.sh BUDGORA
set -euo pipefail
prog=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
bad() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

env BUDGORA_NO_AUTO_UPDATE=1 "$prog" __man "$work"
pages=("$work"/*.1)
[ "${#pages[@]}" -gt 10 ] || bad "only ${#pages[@]} pages"
for page in "${pages[@]}"; do
  name=$(basename "$page" .1)
  out=$(groff -ww -z -man "$page" 2>&1) || bad "groff failed on $name"
  [ -z "$out" ] || bad "groff on $name: $out"
  out=$(mandoc -T lint -W warning "$page" 2>&1) || bad "mandoc on $name: $out"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES; do
    grep -q "^\.SH $section\$" "$page" || bad "$name has no $section"
  done
  # The line after NAME: the page's name (roff spells its dashes \-), then " \- ".
  line=$(sed -n '/^\.SH NAME$/{n;p;q}' "$page")
  [[ "$line" == "${name//-/\\-} \\- "?* ]] ||
    bad "$name: NAME does not name the page"
done
# A group page lists its subcommands and its examples; the root lists the
# groups' pages.
grep -q '^\.SH COMMANDS$' "$work/budgora-expenses.1" || bad "budgora-expenses has no COMMANDS"
grep -q '^\.SS "budgora expenses add"$' "$work/budgora-expenses.1" || bad "expenses add missing"
grep -q '^\.SH EXAMPLES$' "$work/budgora-expenses.1" || bad "budgora-expenses has no EXAMPLES"
grep -q 'budgora\\-expenses\\fR(1)' "$work/budgora.1" || bad "budgora(1) does not point to budgora-expenses(1)"
# Every variable the program reads is in ENVIRONMENT.
for var in BUDGORA_API_URL BUDGORA_CONFIG_DIR BUDGORA_CLI_CREDENTIAL_STORE BUDGORA_CLI_DEBUG \
  BUDGORA_NO_AUTO_UPDATE BUDGORA_DOWNLOADS_URL BUDGORA_RELEASE_PUBKEY NO_COLOR CLICOLOR_FORCE TERM; do
  grep -q "^\.B .*$var" "$work/budgora.1" || bad "ENVIRONMENT lacks $var"
done
[ "$failures" -eq 0 ] || exit 1
echo "man pages ok (${#pages[@]})"
