#!/usr/bin/env bash
# The web pages of tunevault-cli in a real browser: headless Chromium loads
# a group's page and a compare's page, a script added to a copy of each
# types into the find box, clicks column titles and reads back the rows
# shown, and checks that names made of markup and script were shown as
# text and never ran. Skips (exit 77) when Chromium is not installed;
# scripts/setup.sh installs it.
# Usage: page_browser_test.sh TUNEVAULT_CLI
set -euo pipefail
cli=$1
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "SKIP: chromium is not installed (scripts/setup.sh installs it)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tunevault-page-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "page browser test: $*" >&2; exit 1; }

# Plain lists, as people mail them; one in Windows-1252.
printf '%s\n' 'Abba - SOS' 'Björk - Jóga' 'The Beatles - Help!' \
  '<img src=x onerror="window.pwned=1"> - </script><script>window.pwned=2</script>' \
  "Tom & \"Jerry\" - It's <b>bold</b>" >"$work/ann.txt"
printf '%s\r\n' 'BJORK - joga' 'Queen - Bohemian Rhapsody' 'Yes - Owner' >"$work/bob.txt"
printf 'BEYONC\311 - Halo\r\nBeatles - Help!\r\nYes - Owner\r\n' >"$work/cid.txt"

"$cli" group --loose "$work/ann.txt" "$work/bob.txt" "$work/cid.txt" --format html -o "$work/group.html" 2>/dev/null ||
  fail "group --format html failed"
"$cli" compare "$work/ann.txt" "$work/bob.txt" --format html -o "$work/compare.html" 2>/dev/null ||
  fail "compare --format html failed"

# run_page PAGE ACTIONS: loads a copy of PAGE with ACTIONS (a script that
# leaves its findings in `out`) run after the page's own, and prints what
# it found.
run_page() {
  local page=$1 actions=$2 copy=$work/probe-$(basename "$1")
  {
    cat "$page"
    cat <<SCRIPT
<script>
window.addEventListener('load', function () {
  var out = [];
  function rows(table) {
    return [].map.call(document.querySelectorAll('table.songs')[table || 0].tBodies[0].rows, function (tr) {
      return [].map.call(tr.cells, function (td) { return td.textContent; }).join('|');
    }).filter(function (text) { return text; }).join(' / ');
  }
  function type(text) {
    var find = document.getElementById('find');
    find.focus();
    find.value = text;
    find.dispatchEvent(new InputEvent('input', {bubbles: true, inputType: 'insertText', data: text}));
  }
  function click(table, title) {
    [].find.call(document.querySelectorAll('table.songs')[table].tHead.rows[0].cells, function (th) {
      return th.textContent === title;
    }).click();
  }
  $actions
  out.push('pwned=' + (window.pwned === undefined ? 'no' : window.pwned));
  var pre = document.createElement('pre');
  pre.id = 'probe';
  pre.textContent = out.join('\n');
  document.body.appendChild(pre);
});
</script>
SCRIPT
  } >"$copy"
  local flags=(--headless --disable-gpu --disable-background-networking --disable-component-update --disable-sync
    --no-first-run --user-data-dir="$work/profile-$(basename "$1")" --dump-dom)
  [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
  timeout 60 "$browser" "${flags[@]}" "file://$copy" 2>"$work/browser.log" |
    sed -n '/<pre id="probe">/,/<\/pre>/p' | sed 's/<pre id="probe">//; s/<\/pre>.*//' |
    sed 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&amp;/\&/g'
}

# expect WHAT GOT WANTED
expect() {
  [ "$2" = "$3" ] || fail "$1:
  got:    $2
  wanted: $3"
}

found=$(run_page "$work/group.html" "
  out.push('all=' + rows());
  type('bjork');
  out.push('bjork=' + rows() + ' (' + document.getElementById('shown').textContent + ')');
  type('AC DC');
  out.push('none=' + rows() + ' (' + document.getElementById('shown').textContent + ')');
  type('beatles help');
  out.push('words=' + rows());
  type('');
  click(0, 'Holders');
  out.push('holders up=' + rows());
  click(0, 'Holders');
  out.push('holders down=' + rows());
  click(0, 'Artist/Group');
  out.push('artist=' + rows());
  out.push('title=' + document.title);
  out.push('cell=' + document.querySelector('tbody tr:last-child td').textContent);
")
[ -n "$found" ] || { cat "$work/browser.log" >&2; fail "the group page gave nothing back"; }
line() { grep "^$1=" <<<"$found" | head -1 | cut -d= -f2-; }
hostile='<img src=x onerror="window.pwned=1">|</script><script>window.pwned=2</script>|1|✓||'
jerry='Tom & "Jerry"|It'"'"'s <b>bold</b>|1|✓||'
expect "the whole group" "$(line all)" \
  "Abba|SOS|1|✓|| / Björk|Jóga|2|✓|✓| / The Beatles|Help!|2|✓||✓ / $hostile / $jerry / Queen|Bohemian Rhapsody|1||✓| / Yes|Owner|2||✓|✓ / BEYONCÉ|Halo|1|||✓"
expect "finding bjork" "$(line bjork)" "Björk|Jóga|2|✓|✓| (1 of 8 shown)"
expect "finding what no one holds" "$(line none)" " (0 of 8 shown)"
expect "finding two words in artist and song" "$(line words)" "The Beatles|Help!|2|✓||✓"
expect "sorted by holders" "$(line 'holders up')" \
  "Abba|SOS|1|✓|| / $hostile / $jerry / Queen|Bohemian Rhapsody|1||✓| / BEYONCÉ|Halo|1|||✓ / Björk|Jóga|2|✓|✓| / The Beatles|Help!|2|✓||✓ / Yes|Owner|2||✓|✓"
expect "sorted by holders the other way round" "$(line 'holders down')" \
  "Björk|Jóga|2|✓|✓| / The Beatles|Help!|2|✓||✓ / Yes|Owner|2||✓|✓ / Abba|SOS|1|✓|| / $hostile / $jerry / Queen|Bohemian Rhapsody|1||✓| / BEYONCÉ|Halo|1|||✓"
expect "sorted by artist" "$(line artist)" \
  "$hostile / Abba|SOS|1|✓|| / BEYONCÉ|Halo|1|||✓ / Björk|Jóga|2|✓|✓| / Queen|Bohemian Rhapsody|1||✓| / The Beatles|Help!|2|✓||✓ / $jerry / Yes|Owner|2||✓|✓"
expect "no script of a name ran" "$(line pwned)" "no"
expect "the title" "$(line title)" "Group: ann.txt, bob.txt, cid.txt"

found=$(run_page "$work/compare.html" "
  out.push('own=' + rows(0));
  out.push('friend=' + rows(1));
  type('jog');
  out.push('own jog=' + rows(0));
  out.push('friend jog=' + rows(1) + ' (' + document.getElementById('shown').textContent + ')');
  out.push('note=' + document.querySelector('.note').textContent);
")
[ -n "$found" ] || { cat "$work/browser.log" >&2; fail "the compare page gave nothing back"; }
expect "the own side" "$(line own)" \
  "Abba|SOS|ann.txt / Björk|Jóga|ann.txt / The Beatles|Help!|ann.txt / ${hostile%|1|✓||}|ann.txt / ${jerry%|1|✓||}|ann.txt"
expect "the friend's side" "$(line friend)" "BJORK|joga|bob.txt / Queen|Bohemian Rhapsody|bob.txt / Yes|Owner|bob.txt"
expect "finding on both sides" "$(line 'own jog')" "Björk|Jóga|ann.txt"
expect "finding on both sides" "$(line 'friend jog')" "BJORK|joga|bob.txt (2 of 8 shown)"
expect "the counts" "$(line note)" "own: 5 left, friend: 3 left, 0 paired (0 loosely)"
expect "no script of a name ran" "$(line pwned)" "no"
echo "page browser test: passed"
