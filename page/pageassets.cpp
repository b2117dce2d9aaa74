/*
 * Holds the two texts that run a page in the browser, a style and a script, which meet in the
 * class names and attributes of the tables. The script parses each table's rows from the element
 * right after it, so the data must stay the table's next sibling. A table then keeps two lists of
 * row indices: order, set by sorting, and shown, what the find box lets through of it, which
 * render turns into rows. A sort therefore ends in narrow, which filters the new order and
 * redraws. The title classes n and h both align a column and make its sort numeric.
 */
#include "page/pageassets.h"

namespace tunevault {

// The script's drawing of only the rows in view rests on these rules. table-layout:fixed takes the
// column widths from the header cells, so they don't jump as rows are swapped on scrolling.
// white-space:nowrap keeps a row to one line, so the height measured on one row can stand for the
// others when spacers are sized, and a spacer's cell has no padding to add to that height. Print
// lets cells wrap, since by then every row shown has been made and no spacer is used. Its
// th::after needs !important because the th[aria-sort] rules are more specific and would still
// print their arrows.
const char kPageStyle[] = R"CSS(
:root{color-scheme:light dark;font-family:system-ui,sans-serif;font-size:15px}
body{margin:0 1rem 2rem}
header{position:sticky;top:0;z-index:1;background:Canvas;padding:.4rem 0 .5rem;border-bottom:1px solid #8886}
h1{font-size:1.3rem;margin:.2rem 0}
h2{font-size:1.1rem;margin:1.2rem 0 .2rem}
.note,.counts{margin:.2rem 0;opacity:.8}
.controls{display:flex;gap:.8rem;align-items:center;margin-top:.3rem}
#find{font:inherit;padding:.2rem .4rem;width:18rem;max-width:60vw}
.charts{display:flex;flex-wrap:wrap;gap:.5rem 2rem;margin:.4rem 0}
.charts svg{overflow:visible}
.charts text{font-size:11px;fill:currentColor}
.charts .bar{fill:#4a7fc1}
table{border-collapse:collapse;width:max-content;min-width:100%;table-layout:fixed;margin-top:.3rem}
th,td{text-align:left;padding:.1rem .4rem;vertical-align:top;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
tr.spacer td{padding:0}
th{cursor:pointer;user-select:none;border-bottom:2px solid #8888;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
th:hover{text-decoration:underline}
th[aria-sort=ascending]::after{content:" \25B2";font-size:.7em}
th[aria-sort=descending]::after{content:" \25BC";font-size:.7em}
.n{text-align:right}
th{width:12rem}
th.n{width:6.5rem}
th.h{width:5.5rem}
th.p{width:24rem}
.h{text-align:center}
tbody tr.o{background:#8881}
.nojs{padding:.5rem;border:1px solid #c00}
@media print{
:root{font-size:10pt}
table{width:100%}
body{margin:0}
header{position:static;border:0}
.controls{display:none}
th{cursor:auto}
th::after{content:none!important}
thead{display:table-header-group}
tr{break-inside:avoid}
tbody tr.o{background:none}
td{white-space:normal;overflow-wrap:anywhere}
}
)CSS";

// Rows go by their index in the data, so the search keys, built once at the first search, stay
// right after a sort. A key joins each searched column's words without gaps and puts a line break
// between columns, so no typed word matches across two: "AC/DC" gives "acdc", which holds "ac" and
// "dc". With 20px rows, an 800px window and the body's top at -2000, render makes rows 80 to 159
// of a long table under a 1600px spacer; the spacers hold the scroll position steady. Numeric
// cells that don't parse sort as -Infinity, first when ascending.
const char kPageScript[] = R"JS(
(function () {
  'use strict';
  // The find box's folding of texts into words, as the window's find folds.
  var spelled = {'\u00e6': 'ae', '\u0153': 'oe', '\u00f8': 'o', '\u0142': 'l', '\u0111': 'd', '\u00f0': 'd',
                 '\u00fe': 'th', '\u0131': 'i', '\u00df': 'ss', '\u0127': 'h', '\u0167': 't', '\u014b': 'n',
                 '\u0138': 'q', '\u017f': 's'};
  var spelledRe = /[\u00e6\u0153\u00f8\u0142\u0111\u00f0\u00fe\u0131\u00df\u0127\u0167\u014b\u0138\u017f]/g;
  var marksRe = /([\p{Script=Latin}\p{Script=Greek}\p{Script=Cyrillic}])\p{M}+/gu;
  var wordRe = /[\p{L}\p{N}\p{M}]+/gu;
  function words(text) {
    var s = text.normalize('NFKD').toLowerCase().replace(marksRe, '$1').replace(spelledRe, function (c) {
      return spelled[c];
    }).replace(/[&+]/g, ' and ');
    return s.match(wordRe) || [];
  }
  function shownText(cell) { return typeof cell === 'string' ? cell : cell[0]; }

  // Each table's rows come from the data after it; only the rows in view
  // are made, between two spacers, so that a page of any length opens at
  // once. Printing makes every row shown.
  var printing = false;
  var tables = [].slice.call(document.querySelectorAll('table.songs')).map(function (element) {
    var titles = [].slice.call(element.tHead.rows[0].cells);
    var t = {
      element: element,
      body: element.tBodies[0],
      titles: titles,
      rows: JSON.parse(element.nextElementSibling.textContent),
      found: [],
      keys: null,
      rowHeight: 0
    };
    titles.forEach(function (th, c) { if (th.hasAttribute('data-f')) t.found.push(c); });
    t.order = t.rows.map(function (row, i) { return i; });
    t.shown = t.order;
    return t;
  });
  var total = tables.reduce(function (sum, t) { return sum + t.rows.length; }, 0);

  function makeRow(t, r, index) {
    var tr = document.createElement('tr');
    if (index % 2) tr.className = 'o';
    var row = t.rows[r];
    for (var c = 0; c < row.length; ++c) {
      var td = document.createElement('td');
      var text = shownText(row[c]);
      td.textContent = text;
      var look = t.titles[c].className;
      if (look) td.className = look;
      if (text.length > 24) td.title = text;
      tr.appendChild(td);
    }
    return tr;
  }
  function spacer(t, rows) {
    var tr = document.createElement('tr');
    tr.className = 'spacer';
    tr.style.height = rows * t.rowHeight + 'px';
    var td = document.createElement('td');
    td.colSpan = t.titles.length;
    tr.appendChild(td);
    return tr;
  }
  function render(t) {
    var shown = t.shown, fragment = document.createDocumentFragment(), i;
    if (printing) {
      for (i = 0; i < shown.length; ++i) fragment.appendChild(makeRow(t, shown[i], i));
      t.body.replaceChildren(fragment);
      return;
    }
    if (!t.rowHeight && shown.length) {
      t.body.replaceChildren(makeRow(t, shown[0], 0));
      t.rowHeight = t.body.rows[0].getBoundingClientRect().height || 20;
    }
    var top = t.body.getBoundingClientRect().top;
    var first = Math.max(0, Math.floor(-top / (t.rowHeight || 20)) - 20);
    var last = Math.min(shown.length, first + Math.ceil(window.innerHeight / (t.rowHeight || 20)) + 40);
    if (first > shown.length) first = Math.max(0, shown.length - 40);
    if (first > 0) fragment.appendChild(spacer(t, first));
    for (i = first; i < last; ++i) fragment.appendChild(makeRow(t, shown[i], i));
    if (last < shown.length) fragment.appendChild(spacer(t, shown.length - last));
    t.body.replaceChildren(fragment);
    t.first = first;
    t.last = last;
  }
  function renderAll() { tables.forEach(render); }
  var pending = false;
  function renderSoon() {
    if (pending) return;
    pending = true;
    requestAnimationFrame(function () { pending = false; renderAll(); });
  }
  window.addEventListener('scroll', renderSoon, {passive: true});
  window.addEventListener('resize', renderSoon);
  window.addEventListener('beforeprint', function () { printing = true; renderAll(); });
  window.addEventListener('afterprint', function () { printing = false; renderAll(); });

  // The find box: rows whose artist or song holds every word typed.
  var find = document.getElementById('find');
  var shownNote = document.getElementById('shown');
  function narrow() {
    var wanted = words(find.value);
    var count = 0;
    tables.forEach(function (t) {
      if (wanted.length && !t.keys) {
        t.keys = t.rows.map(function (row) {
          return t.found.map(function (c) { return words(shownText(row[c])).join(''); }).join('\n');
        });
      }
      t.shown = !wanted.length ? t.order : t.order.filter(function (r) {
        for (var w = 0; w < wanted.length; ++w) if (t.keys[r].indexOf(wanted[w]) < 0) return false;
        return true;
      });
      count += t.shown.length;
    });
    shownNote.textContent = wanted.length ? count + ' of ' + total + ' shown' : '';
    renderAll();
  }
  find.addEventListener('input', narrow);
  find.addEventListener('keydown', function (e) {
    if (e.key === 'Escape') { find.value = ''; narrow(); }
  });

  // A click on a column's title sorts by it; again, the other way round.
  function sortKey(cell, numeric) {
    if (!numeric) return shownText(cell).toLowerCase();
    var n = typeof cell === 'string' ? (cell === '\u2713' ? 1 : parseFloat(cell)) : cell[1];
    return isNaN(n) ? -Infinity : n;
  }
  tables.forEach(function (t) {
    t.titles.forEach(function (th, column) {
      th.tabIndex = 0;
      var sort = function () {
        var up = th.getAttribute('aria-sort') !== 'ascending';
        t.titles.forEach(function (other) { other.removeAttribute('aria-sort'); });
        th.setAttribute('aria-sort', up ? 'ascending' : 'descending');
        var numeric = th.classList.contains('n') || th.classList.contains('h');
        var keys = t.rows.map(function (row) { return sortKey(row[column], numeric); });
        var sign = up ? 1 : -1;
        t.order = t.rows.map(function (row, i) { return i; }).sort(function (a, b) {
          return keys[a] < keys[b] ? -sign : keys[a] > keys[b] ? sign : a - b;
        });
        narrow();
      };
      th.addEventListener('click', sort);
      th.addEventListener('keydown', function (e) {
        if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); sort(); }
      });
    });
  });
  renderAll();
})();
)JS";

}  // namespace tunevault
