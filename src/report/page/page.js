// The report page's script: draws the spectrogram from the embedded data,
// zooms into years (drag or the year fields), leaves out the latest cited
// years on request, lists the peaks and the cited works of the years shown,
// and shows one work with its citing papers and joined texts, whose "not this
// work" marks are offered as a file of decisions for the next report. It
// makes no request: everything comes from the page itself.
(function () {
  'use strict';
  var data = JSON.parse(document.getElementById('page-data').textContent);
  var SVGNS = 'http://www.w3.org/2000/svg';
  var $ = function (id) { return document.getElementById(id); };

  // Thousands apart with a narrow no-break space: "1 295" never breaks.
  function fmt(n) {
    if (n === null || n === undefined) return 'none';
    var s = String(Math.abs(n)).replace(/\B(?=(\d{3})+(?!\d))/g, '\u202f');
    return (n < 0 ? '\u2212' : '') + s;
  }
  function signed(n) { return n === null ? 'none' : (n > 0 ? '+' : '') + fmt(n); }
  // "1 cited reference", "2 cited references".
  function counted(n, noun) { return fmt(n) + ' ' + noun + (n === 1 ? '' : 's'); }
  function el(tag, attrs, text) {
    var e = document.createElement(tag);
    for (var k in attrs || {}) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function svg(tag, attrs, text) {
    var e = document.createElementNS(SVGNS, tag);
    for (var k in attrs || {}) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  var years = data.years, ncr = data.ncr, dev = data.dev;
  var state = {
    from: years.length ? years[0] : 0,
    to: years.length ? years[years.length - 1] : 0,
    withoutLatest: false,
    year: null,          // the year chosen on the chart, for the table
    search: '',
    sort: null, desc: true,
    page: 0,
    work: null
  };
  var marks = new Map();  // text -> label of the work it was marked away from

  function lastShown() {
    return state.withoutLatest && data.latest_from > 0 ? Math.min(state.to, data.latest_from - 1)
                                                       : state.to;
  }
  function shownIndexes() {
    var out = [], last = lastShown();
    for (var i = 0; i < years.length; i++) {
      if (years[i] >= state.from && years[i] <= last) out.push(i);
    }
    return out;
  }
  function peaksShown() {
    var list = state.withoutLatest ? data.peaks_without_latest : data.peaks;
    var last = lastShown();
    return list.filter(function (p) { return p[0] >= state.from && p[0] <= last; });
  }

  // ---- The chart: counts above, deviations below, one year axis.
  var W = 960, H = 470, L = 74, R = 16, T = 16, COUNT_H = 210, GAP = 34, DEV_H = 140;
  var DEV_T = T + COUNT_H + GAP, AXIS_Y = DEV_T + DEV_H;
  var chart = $('chart');
  var layout = null;  // the years drawn and their x positions, for the pointer

  function niceStep(span, ticks) {
    if (!(span > 0)) return 1;
    var raw = span / ticks, p = Math.pow(10, Math.floor(Math.log10(raw)));
    var steps = [1, 2, 5, 10];
    for (var i = 0; i < steps.length; i++) if (steps[i] * p >= raw) return Math.max(1, steps[i] * p);
    return Math.max(1, 10 * p);
  }
  function yearStep(perYear, gap) {
    var steps = [1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000];
    for (var i = 0; i < steps.length; i++) if (perYear * steps[i] >= gap) return steps[i];
    return 2000;
  }
  function axis(g, low, high, top, height, title) {
    var step = niceStep(high - low, height > 160 ? 6 : 4);
    low = Math.floor(low / step) * step;
    high = Math.ceil(high / step) * step;
    if (high === low) high = low + step;
    var y = function (v) { return top + height * (high - v) / (high - low); };
    for (var v = low; v <= high + step / 2; v += step) {
      g.appendChild(svg('line', {x1: L, x2: W - R, y1: y(v), y2: y(v), stroke: v === 0 ? '#777' : '#e6e6e6'}));
      g.appendChild(svg('text', {x: L - 8, y: y(v) + 4, 'text-anchor': 'end', fill: '#333'}, fmt(v)));
    }
    var mid = top + height / 2;
    g.appendChild(svg('text', {x: 16, y: mid, 'text-anchor': 'middle', fill: '#333',
                               transform: 'rotate(-90 16 ' + mid + ')'}, title));
    return y;
  }

  // Peak labels: the strongest placed first, each beside its marker at the
  // first height where it overlaps no label placed before; one that finds no
  // room is left out (its year is in the peak table and on hover).
  function placeLabels(peaks, xOf, yOf) {
    // Every marker is in the way from the start: a label never covers one.
    var placed = peaks.map(function (p) {
      var x = xOf(p.i), y = yOf(p.dev) - 11;
      return {x1: x - 4, x2: x + 4, y1: y + 2, y2: y + 9};
    }), out = [];
    var order = peaks.slice().sort(function (a, b) { return b.dev - a.dev || a.year - b.year; });
    order.forEach(function (p) {
      var w = String(p.year).length * 6.6 + 4, x = xOf(p.i);
      for (var level = 0; level < 4; level++) {
        var box = {x1: x - w / 2, x2: x + w / 2, y2: yOf(p.dev) - 11 - level * 13};
        box.y1 = box.y2 - 11;
        if (box.y1 < T + COUNT_H + 4) break;  // no room above within the panel
        var clash = placed.some(function (q) {
          return box.x1 < q.x2 + 2 && q.x1 < box.x2 + 2 && box.y1 < q.y2 + 1 && q.y1 < box.y2 + 1;
        });
        if (!clash) { placed.push(box); out.push({p: p, box: box, level: level}); return; }
      }
    });
    return out;
  }

  function drawChart() {
    var shown = shownIndexes();
    chart.replaceChildren();
    var root = svg('svg', {id: 'spectrogram', viewBox: '0 0 ' + W + ' ' + H, role: 'img',
                           'aria-label': 'Spectrogram: cited references per year and their deviation from the five-year median',
                           'font-size': '12'});
    chart.appendChild(root);
    if (shown.length === 0) {
      root.appendChild(svg('text', {x: W / 2, y: H / 2, 'text-anchor': 'middle'}, 'No cited year in the years chosen'));
      layout = null;
      return;
    }
    var high = 1, lowDev = 0, highDev = 1;
    shown.forEach(function (i) {
      high = Math.max(high, ncr[i]);
      if (dev[i] !== null) { lowDev = Math.min(lowDev, dev[i]); highDev = Math.max(highDev, dev[i]); }
    });
    var grid = svg('g', {'class': 'grid'});
    root.appendChild(grid);
    var yCount = axis(grid, 0, high, T, COUNT_H, 'Cited references');
    var yDev = axis(grid, lowDev, highDev * 1.25, DEV_T, DEV_H, 'Deviation');
    var per = (W - L - R) / shown.length;
    var xOf = function (k) { return L + per * (k + 0.5); };
    layout = {shown: shown, per: per};

    var bars = svg('g', {'class': 'bars'});
    root.appendChild(bars);
    var gap = per >= 4 ? per * 0.18 : 0;
    shown.forEach(function (i, k) {
      var g = svg('g', {'class': 'yr', 'data-year': years[i], tabindex: '0', role: 'button',
                        'aria-label': years[i] + ': ' + counted(ncr[i], 'cited reference') + ', deviation ' + signed(dev[i])});
      if (years[i] === state.year) g.classList.add('chosen');
      g.appendChild(svg('rect', {'class': 'hit', x: L + per * k, y: T, width: per, height: AXIS_Y - T, fill: 'transparent'}));
      var top = yCount(ncr[i]);
      g.appendChild(svg('rect', {'class': 'bar', x: L + per * k + gap / 2, y: top,
                                 width: Math.max(0.5, per - gap), height: yCount(0) - top}));
      bars.appendChild(g);
    });
    var d = '', drawing = false;
    shown.forEach(function (i, k) {
      if (dev[i] === null) { drawing = false; return; }
      d += (drawing ? ' L' : ' M') + xOf(k).toFixed(1) + ' ' + yDev(dev[i]).toFixed(1);
      drawing = true;
    });
    if (d) root.appendChild(svg('path', {'class': 'deviation', d: d.slice(1), fill: 'none'}));

    var position = new Map();
    shown.forEach(function (i, k) { position.set(years[i], k); });
    var peaks = peaksShown().map(function (p) {
      var k = position.get(p[0]);
      return {year: p[0], i: k, dev: dev[shown[k]]};
    });
    var pg = svg('g', {'class': 'peaks'});
    root.appendChild(pg);
    peaks.forEach(function (p) {
      var cx = xOf(p.i), top = yDev(p.dev) - 2;
      pg.appendChild(svg('path', {'class': 'peak', 'data-year': p.year,
                                  d: 'M' + (cx - 4) + ' ' + (top - 7) + ' L' + (cx + 4) + ' ' + (top - 7) + ' L' + cx + ' ' + top + ' Z'}));
    });
    placeLabels(peaks, xOf, yDev).forEach(function (l) {
      var cx = xOf(l.p.i);
      if (l.level > 0) {
        pg.appendChild(svg('line', {x1: cx, x2: cx, y1: l.box.y2 + 1, y2: yDev(l.p.dev) - 10, stroke: '#999'}));
      }
      pg.appendChild(svg('text', {'class': 'peak-label', x: cx, y: l.box.y2 - 1, 'text-anchor': 'middle',
                                  'font-size': '11'}, String(l.p.year)));
    });

    var ax = svg('g', {'class': 'x-axis', fill: '#333'});
    root.appendChild(ax);
    ax.appendChild(svg('line', {x1: L, x2: W - R, y1: AXIS_Y, y2: AXIS_Y, stroke: '#333'}));
    var step = yearStep(per, 40);
    shown.forEach(function (i, k) {
      if (years[i] % step !== 0) return;
      ax.appendChild(svg('line', {x1: xOf(k), x2: xOf(k), y1: AXIS_Y, y2: AXIS_Y + 5, stroke: '#333'}));
      ax.appendChild(svg('text', {x: xOf(k), y: AXIS_Y + 19, 'text-anchor': 'middle'}, String(years[i])));
    });
    ax.appendChild(svg('text', {x: L + (W - L - R) / 2, y: AXIS_Y + 40, 'text-anchor': 'middle'},
                       'Reference publication year (cited)'));
    root.appendChild(svg('rect', {id: 'selection', x: 0, y: T, width: 0, height: AXIS_Y - T, visibility: 'hidden'}));
  }

  // ---- Pointer: hover shows a year, a drag zooms, a click chooses the year.
  var details = $('details');
  function showYear(year) {
    var i = years.indexOf(year);
    if (i < 0) return;
    details.replaceChildren();
    details.appendChild(el('h3', {}, year + ': ' + counted(ncr[i], 'cited reference') + ', deviation ' + signed(dev[i])));
    var top = data.top[String(year)] || [];
    if (top.length === 0) { details.appendChild(el('p', {}, 'No cited work.')); return; }
    var ol = el('ol');
    top.forEach(function (w) {
      var li = el('li', {}, w[0] + ' ');
      li.appendChild(el('span', {'class': 'n'}, '(' + fmt(w[1]) + ', ' + (100 * w[1] / ncr[i]).toFixed(1) + '% of the year)'));
      ol.appendChild(li);
    });
    details.appendChild(ol);
  }
  function yearAtX(clientX) {
    if (!layout) return null;
    var root = $('spectrogram'), box = root.getBoundingClientRect();
    var x = (clientX - box.left) * W / box.width;
    var k = Math.floor((x - L) / layout.per);
    k = Math.max(0, Math.min(layout.shown.length - 1, k));
    return {k: k, year: years[layout.shown[k]], x: x};
  }
  var drag = null;
  chart.addEventListener('pointerdown', function (e) {
    if (!layout || e.button !== 0) return;
    drag = {start: yearAtX(e.clientX), moved: false};
    chart.setPointerCapture(e.pointerId);
    e.preventDefault();
  });
  chart.addEventListener('pointermove', function (e) {
    var at = yearAtX(e.clientX);
    if (!drag) {
      var g = e.target.closest && e.target.closest('.yr');
      if (g) showYear(Number(g.getAttribute('data-year')));
      return;
    }
    if (!at) return;
    if (Math.abs(at.x - drag.start.x) > 6) drag.moved = true;
    var sel = $('selection'), a = Math.min(drag.start.k, at.k), b = Math.max(drag.start.k, at.k);
    sel.setAttribute('x', L + layout.per * a);
    sel.setAttribute('width', layout.per * (b - a + 1));
    sel.setAttribute('visibility', drag.moved ? 'visible' : 'hidden');
  });
  chart.addEventListener('pointerup', function (e) {
    if (!drag) return;
    var at = yearAtX(e.clientX), start = drag.start, moved = drag.moved;
    drag = null;
    if (!at) return;
    if (moved && at.year !== start.year) {
      zoom(Math.min(start.year, at.year), Math.max(start.year, at.year));
    } else {
      chooseYear(at.year);
    }
  });
  chart.addEventListener('focusin', function (e) {
    var g = e.target.closest && e.target.closest('.yr');
    if (g) showYear(Number(g.getAttribute('data-year')));
  });
  chart.addEventListener('keydown', function (e) {
    var g = e.target.closest && e.target.closest('.yr');
    if (!g) return;
    var all = Array.prototype.slice.call(chart.querySelectorAll('.yr'));
    var i = all.indexOf(g), j = -1;
    if (e.key === 'ArrowRight') j = i + 1;
    if (e.key === 'ArrowLeft') j = i - 1;
    if (e.key === 'Home') j = 0;
    if (e.key === 'End') j = all.length - 1;
    if (e.key === 'Enter' || e.key === ' ') { chooseYear(Number(g.getAttribute('data-year'))); e.preventDefault(); return; }
    if (j >= 0 && j < all.length) { all[j].focus(); e.preventDefault(); }
  });

  // ---- Years: zoom, the year fields, reset, the latest years.
  var fromField = $('from'), toField = $('to');
  function zoom(from, to) {
    state.from = from; state.to = to; state.page = 0;
    if (state.year !== null && (state.year < from || state.year > to)) state.year = null;
    update();
  }
  function fieldsChanged() {
    var a = parseInt(fromField.value, 10), b = parseInt(toField.value, 10);
    if (isNaN(a) || isNaN(b) || years.length === 0) return;
    a = Math.max(years[0], Math.min(a, years[years.length - 1]));
    b = Math.max(years[0], Math.min(b, years[years.length - 1]));
    zoom(Math.min(a, b), Math.max(a, b));
  }
  fromField.addEventListener('change', fieldsChanged);
  toField.addEventListener('change', fieldsChanged);
  $('reset').addEventListener('click', function () {
    if (years.length) zoom(years[0], years[years.length - 1]);
  });
  var latest = $('latest');
  if (latest) {
    latest.addEventListener('change', function () {
      state.withoutLatest = latest.checked; state.page = 0;
      if (state.year !== null && state.year > lastShown()) state.year = null;
      update();
    });
  }
  function chooseYear(year) {
    state.year = state.year === year ? null : year;
    state.page = 0;
    update();
    if (state.year !== null) showYear(year);
  }
  $('clear-year').addEventListener('click', function () { state.year = null; state.page = 0; update(); });

  // ---- The peak table.
  function drawPeaks() {
    var body = $('peak-rows'), list = peaksShown();
    body.replaceChildren();
    list.forEach(function (p) {
      var i = years.indexOf(p[0]);
      var tr = el('tr', {'data-year': p[0]});
      tr.appendChild(el('td', {'class': 'num'}, String(p[0])));
      tr.appendChild(el('td', {'class': 'num'}, fmt(ncr[i])));
      tr.appendChild(el('td', {'class': 'num'}, signed(dev[i])));
      var td = el('td'), ol = el('ol');
      (data.top[String(p[0])] || []).forEach(function (w) {
        var li = el('li', {}, w[0] + ' ');
        li.appendChild(el('span', {'class': 'n'}, '(' + fmt(w[1]) + ', ' + (100 * w[1] / ncr[i]).toFixed(1) + '%)'));
        ol.appendChild(li);
      });
      td.appendChild(ol);
      tr.appendChild(td);
      tr.addEventListener('click', function () { chooseYear(p[0]); });
      body.appendChild(tr);
    });
    $('peak-note').textContent = list.length === 0 ? 'No peak year among the years shown.'
        : list.length + ' peak year' + (list.length === 1 ? '' : 's') + ' among the years shown' +
          (state.withoutLatest ? ' (the peak rule applied to the range without its latest years).' : '.');
  }

  // ---- The works table.
  var cols = data.columns.map(function (c) { return c.toLowerCase(); });
  var C = {rpy: cols.indexOf('rpy'), ncr: cols.indexOf('n_cr'), label: cols.indexOf('label'), work: cols.indexOf('work'),
           sequence: cols.indexOf('sequence')};
  var PAGE = 50;
  // On a narrow screen the table keeps the year, the count and the label;
  // the work's panel shows every column.
  function extra(c) { return c !== C.rpy && c !== C.ncr && c !== C.label; }
  var lowered = null;  // the texts of each work in lower case, made at the first search
  function searchable() {
    if (lowered === null) {
      lowered = data.works.map(function (r) {
        return r.filter(function (v) { return typeof v === 'string'; }).join(' ').toLowerCase();
      });
    }
    return lowered;
  }
  function filteredWorks() {
    var last = lastShown(), q = state.search.toLowerCase().trim(), out = [];
    for (var w = 0; w < data.works.length; w++) {
      var y = data.works[w][C.rpy];
      if (y < state.from || y > last) continue;
      if (state.year !== null && y !== state.year) continue;
      if (q && searchable()[w].indexOf(q) < 0) continue;
      out.push(w);
    }
    if (state.sort !== null) {
      var c = state.sort, sign = state.desc ? -1 : 1;
      out.sort(function (a, b) {
        var x = data.works[a][c], y = data.works[b][c];
        if (x === y) return a - b;
        if (typeof x === 'number' && typeof y === 'number') return sign * (x - y);
        return sign * String(x).localeCompare(String(y));
      });
    }
    return out;
  }
  function drawHead() {
    var tr = el('tr');
    data.columns.forEach(function (name, c) {
      var numeric = data.works.length > 0 && typeof data.works[0][c] === 'number';
      var th = el('th', {'class': (numeric ? 'num' : '') + (extra(c) ? ' extra' : ''), scope: 'col',
                         'aria-sort': state.sort === c ? (state.desc ? 'descending' : 'ascending') : 'none'});
      var b = el('button', {type: 'button', 'data-col': c});
      // A long name may break after each underscore, so that the table fits the page.
      name.split('_').forEach(function (part, i, parts) {
        b.appendChild(document.createTextNode(part + (i + 1 < parts.length ? '_' : '')));
        if (i + 1 < parts.length) b.appendChild(el('wbr'));
      });
      b.appendChild(document.createTextNode(state.sort === c ? (state.desc ? ' \u25bc' : ' \u25b2') : ''));
      b.addEventListener('click', function () {
        if (state.sort === c) state.desc = !state.desc;
        else { state.sort = c; state.desc = numeric; }
        state.page = 0;
        drawWorks();
      });
      th.appendChild(b);
      tr.appendChild(th);
    });
    $('works-head').replaceChildren(tr);
  }
  function drawWorks() {
    drawHead();
    var list = filteredWorks(), body = $('works-body');
    var pages = Math.max(1, Math.ceil(list.length / PAGE));
    state.page = Math.min(state.page, pages - 1);
    body.replaceChildren();
    list.slice(state.page * PAGE, state.page * PAGE + PAGE).forEach(function (w) {
      var tr = el('tr', {'data-work': w, tabindex: '0'});
      if (w === state.work) tr.classList.add('chosen');
      data.works[w].forEach(function (v, c) {
        tr.appendChild(el('td', {'class': (typeof v === 'number' ? 'num' : (c === C.label ? 'label' : '')) + (extra(c) ? ' extra' : '')},
                          typeof v === 'number' && c !== C.rpy ? fmtCell(v) : String(v)));
      });
      tr.addEventListener('click', function () { openWork(w); });
      tr.addEventListener('keydown', function (e) { if (e.key === 'Enter') openWork(w); });
      body.appendChild(tr);
    });
    $('page-info').textContent = list.length === 0 ? 'No work matches.'
        : 'Works ' + fmt(state.page * PAGE + 1) + '\u2013' + fmt(Math.min(list.length, state.page * PAGE + PAGE)) +
          ' of ' + fmt(list.length) + (state.year !== null ? ' cited in ' + state.year : ' in the years shown');
    $('prev').disabled = state.page === 0;
    $('next').disabled = state.page >= pages - 1;
    $('year-filter').textContent = state.year !== null ? 'Cited year ' + state.year : '';
    $('clear-year').hidden = state.year === null;
  }
  function fmtCell(v) { return Number.isInteger(v) ? fmt(v) : String(v); }
  $('prev').addEventListener('click', function () { state.page--; drawWorks(); });
  $('next').addEventListener('click', function () { state.page++; drawWorks(); });
  $('search').addEventListener('input', function (e) { state.search = e.target.value; state.page = 0; drawWorks(); });

  // ---- One work.
  function textOf(w, member) {
    var m = data.members[w];
    if (!m) return data.works[w][C.label];
    return member >= 0 && member < m.length ? m[member][0] : null;
  }
  function markButton(text, label) {
    var b = el('button', {type: 'button', 'class': 'not-this', 'aria-pressed': marks.has(text) ? 'true' : 'false'},
               'Not this work');
    if (text === null || text === label) {
      b.disabled = true;
      b.title = text === null ? 'its text is not listed on the page' : 'the text that names the work';
    }
    b.addEventListener('click', function () {
      if (marks.has(text)) marks.delete(text); else marks.set(text, label);
      document.querySelectorAll('button.not-this').forEach(function (o) {
        if (o.dataset.text === text) o.setAttribute('aria-pressed', marks.has(text) ? 'true' : 'false');
      });
      drawMarks();
    });
    b.dataset.text = text === null ? '' : text;
    return b;
  }
  function openWork(w) {
    state.work = w;
    var row = data.works[w], label = row[C.label], panel = $('work');
    panel.hidden = false;
    panel.replaceChildren();
    panel.appendChild(el('h3', {}, label));
    var dl = el('dl', {'class': 'indicators'});
    data.columns.forEach(function (name, c) {
      if (c === C.label) return;
      dl.appendChild(el('dt', {}, name));
      dl.appendChild(el('dd', {}, typeof row[c] === 'number' && c !== C.rpy ? fmtCell(row[c]) : String(row[c])));
    });
    panel.appendChild(dl);

    panel.appendChild(el('h4', {}, 'Citations per citing year'));
    panel.appendChild(citingYearChart(data.by_citing_year[w], C.sequence >= 0 ? row[C.sequence] : null));

    var citing = data.citing[w];
    panel.appendChild(el('h4', {}, 'Papers that cite it' + (citing.length / 2 < row[C.ncr]
        ? ' (the first ' + fmt(citing.length / 2) + ' of ' + fmt(row[C.ncr]) + ' references)' : '')));
    var ol = el('ol', {id: 'citing-list'});
    for (var i = 0; i < citing.length; i += 2) {
      var p = data.paper[String(citing[i])] || [0, ''];
      var text = textOf(w, citing[i + 1]);
      var li = el('li');
      li.appendChild(el('span', {'class': 'n'}, (p[0] || 'no year') + ' '));
      li.appendChild(el('span', {'class': 'title'}, p[1] || 'paper n' + citing[i]));
      if (text !== null && text !== label) li.appendChild(el('div', {'class': 'as'}, 'cites it as: ' + text));
      li.appendChild(markButton(text, label));
      ol.appendChild(li);
    }
    if (citing.length === 0) ol.appendChild(el('li', {}, 'Not listed on the page.'));
    panel.appendChild(ol);

    var members = data.members[w] || [[label, row[C.ncr], 'exact']];
    panel.appendChild(el('h4', {}, 'Texts joined into it (' + fmt(data.member_count[w]) + ')'));
    var ul = el('ul', {id: 'member-list'});
    members.forEach(function (m) {
      var li = el('li');
      li.appendChild(el('span', {'class': 'text'}, m[0] + ' '));
      li.appendChild(el('span', {'class': 'n'}, '(' + fmt(m[1]) + ', ' + m[2] + ')'));
      li.appendChild(markButton(m[0], label));
      ul.appendChild(li);
    });
    panel.appendChild(ul);
    drawWorks();
    panel.scrollIntoView({block: 'nearest'});
  }
  // The citations of one work per citing year; under the bars, when
  // cited_works.csv gives it, the work's citation sequence (one symbol per
  // citing year it covers, the last for the newest citing year).
  function citingYearChart(pairs, sequence) {
    var w = 420, h = 142, l = 40, b = 34, t = 8;
    var ys = [], counts = new Map(), high = 1;
    for (var i = 0; i < pairs.length; i += 2) { counts.set(pairs[i], pairs[i + 1]); high = Math.max(high, pairs[i + 1]); }
    var a = data.citing_years[0], z = data.citing_years[1];
    var seq = typeof sequence === 'string' && /^[+0-]+$/.test(sequence) ? sequence : null;
    for (var y = a; y <= z; y++) ys.push(y);
    var root = svg('svg', {id: 'citing-chart', viewBox: '0 0 ' + w + ' ' + h, role: 'img',
                           'aria-label': 'Citations per citing year', 'font-size': '10'});
    var per = (w - l - 6) / Math.max(1, ys.length);
    root.appendChild(svg('line', {x1: l, x2: w - 6, y1: h - b, y2: h - b, stroke: '#333'}));
    root.appendChild(svg('text', {x: l - 4, y: t + 8, 'text-anchor': 'end'}, fmt(high)));
    root.appendChild(svg('text', {x: l - 4, y: h - b, 'text-anchor': 'end'}, '0'));
    ys.forEach(function (y, k) {
      var n = counts.get(y) || 0, bh = (h - b - t) * n / high;
      if (n > 0) {
        var r = svg('rect', {'class': 'cy', 'data-py': y, x: l + per * k + per * 0.1, y: h - b - bh,
                             width: Math.max(0.5, per * 0.8), height: bh});
        r.appendChild(svg('title', {}, y + ': ' + fmt(n)));
        root.appendChild(r);
      }
      if (k === 0 || k === ys.length - 1 || (ys.length <= 12) || y % 5 === 0 && per * 5 > 26) {
        root.appendChild(svg('text', {x: l + per * (k + 0.5), y: h - 20, 'text-anchor': 'middle'}, String(y)));
      }
      var s = seq ? seq.length - 1 - (z - y) : -1;
      if (s >= 0) {
        root.appendChild(svg('text', {'class': 'seq', x: l + per * (k + 0.5), y: h - 4, 'text-anchor': 'middle'},
                             seq[s] === '-' ? '\u2212' : seq[s]));
      }
    });
    if (seq) root.appendChild(svg('text', {x: l - 4, y: h - 4, 'text-anchor': 'end'}, 'seq.'));
    return root;
  }

  // ---- The decisions: a merges file for the next report.
  function csvField(s) { return /[",\r\n]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s; }
  function drawMarks() {
    $('marks').textContent = marks.size === 0 ? 'No text marked as not its work.'
        : marks.size + ' text' + (marks.size === 1 ? '' : 's') + ' marked as not their work.';
    $('download').disabled = marks.size === 0;
  }
  $('download').addEventListener('click', function () {
    var out = 'decision,text_a,text_b\r\n';
    marks.forEach(function (label, text) { out += 'apart,' + csvField(text) + ',' + csvField(label) + '\r\n'; });
    var a = el('a', {href: URL.createObjectURL(new Blob([out], {type: 'text/csv'})), download: 'merges.csv'});
    document.body.appendChild(a);
    a.click();
    a.remove();
  });

  function update() {
    fromField.value = state.from;
    toField.value = state.to;
    // The chart is drawn anew: the year that had the focus keeps it.
    var focused = document.activeElement && document.activeElement.closest &&
        document.activeElement.closest('#spectrogram .yr');
    drawChart();
    if (focused) {
      var again = chart.querySelector('.yr[data-year="' + focused.getAttribute('data-year') + '"]');
      if (again) again.focus();
    }
    drawPeaks();
    drawWorks();
  }
  drawMarks();
  update();
})();
