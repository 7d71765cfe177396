(function () {
  'use strict';

  // What works only with the script is hidden in the page and shown here, so that a
  // page read without it shows no control that does nothing.
  Array.prototype.forEach.call(document.querySelectorAll('.filters, .viewer-js'), function (e) {
    e.hidden = false;
  });

  // --- the sortable tables: a button in each heading sorts by its column ---
  // A row without the column (a test that could not be read) sorts last either way.
  function cellValue(row, column) {
    var cell = row.cells[column];
    if (!cell || row.cells.length < row.parentNode.parentNode.tHead.rows[0].cells.length) return null;
    var value = cell.getAttribute('data-v');
    return value === null ? cell.textContent : value;
  }
  function compareValues(a, b) {
    var x = Number(a), y = Number(b);
    if (a !== '' && b !== '' && !isNaN(x) && !isNaN(y)) return x - y;
    return a < b ? -1 : a > b ? 1 : 0;
  }
  Array.prototype.forEach.call(document.querySelectorAll('table.sortable'), function (table) {
    var heads = table.tHead.rows[0].cells;
    var status = document.getElementById(table.id + '-status');
    Array.prototype.forEach.call(heads, function (head, column) {
      var button = document.createElement('button');
      button.type = 'button';
      button.textContent = head.textContent;
      head.textContent = '';
      head.appendChild(button);
      button.addEventListener('click', function () {
        var ascending = head.getAttribute('aria-sort') !== 'ascending';
        Array.prototype.forEach.call(heads, function (other) {
          other.setAttribute('aria-sort', 'none');
        });
        head.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
        var body = table.tBodies[0];
        var rows = Array.prototype.slice.call(body.rows);
        rows.sort(function (r, s) {
          var a = cellValue(r, column), b = cellValue(s, column);
          if (a === null || b === null) {
            if (a === null && b === null) return compareValues(cellValue(r, 0), cellValue(s, 0));
            return a === null ? 1 : -1;
          }
          var order = compareValues(a, b);
          return ascending ? order : -order;
        });
        rows.forEach(function (row) { body.appendChild(row); });
        if (status) {
          status.textContent = 'Sorted by ' + button.textContent + ', ' +
              (ascending ? 'ascending' : 'descending') + '.';
        }
      });
    });
  });

  // --- the strength matrix's filters ---
  var matrix = document.getElementById('matrix');
  function filterMatrix() {
    if (!matrix) return;
    var survivors = document.getElementById('only-survivors').checked;
    var alone = document.getElementById('only-alone').checked;
    var heads = matrix.tHead.rows[0].cells;
    var keep = [];
    for (var j = 0; j < heads.length; ++j) {
      keep.push(j === 0 || !survivors || heads[j].classList.contains('survivor'));
    }
    Array.prototype.forEach.call(matrix.rows, function (row) {
      var inBody = row.parentNode === matrix.tBodies[0];
      row.hidden = inBody && alone && !row.classList.contains('alone');
      Array.prototype.forEach.call(row.cells, function (cell, j) { cell.hidden = !keep[j]; });
    });
  }
  if (matrix) {
    document.getElementById('only-survivors').addEventListener('change', filterMatrix);
    document.getElementById('only-alone').addEventListener('change', filterMatrix);
    document.getElementById('show-memory').addEventListener('change', function (event) {
      matrix.classList.toggle('show-memory', event.target.checked);
    });
  }

  // --- the case viewer ---
  var canvas = document.getElementById('viewer-canvas');
  var dataBlock = document.getElementById('report-data');
  if (!canvas || !dataBlock) return;
  var cases = JSON.parse(dataBlock.textContent).cases;
  var testSelect = document.getElementById('viewer-test');
  var caseSelect = document.getElementById('viewer-case');
  var context = canvas.getContext('2d');
  var Start = { yaw: 0.6, pitch: -0.35, zoom: 1 };
  var view = { yaw: Start.yaw, pitch: Start.pitch, zoom: Start.zoom };
  var shown = null;  // the case on the canvas, decoded

  function decode(entry) {
    var text = atob(entry.p);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    var data = new DataView(bytes.buffer);
    var count = bytes.length / entry.w;
    var coords = new Array(count);
    for (var k = 0; k < count; ++k) {
      coords[k] = entry.w === 2 ? data.getInt16(2 * k, true) : data.getInt32(4 * k, true);
    }
    return coords;
  }

  // Which points have their mirror through the centroid in the set, in integers as the
  // kit counts them: the mirror q of p has n*q = 2S - n*p.
  function mirrors(coords) {
    var n = coords.length / 3, sum = [0, 0, 0], present = new Set();
    for (var i = 0; i < n; ++i) {
      for (var a = 0; a < 3; ++a) sum[a] += coords[3 * i + a];
      present.add(coords[3 * i] + ',' + coords[3 * i + 1] + ',' + coords[3 * i + 2]);
    }
    var matched = new Array(n), unmatched = 0;
    for (var j = 0; j < n; ++j) {
      var key = [], whole = true;
      for (var b = 0; b < 3; ++b) {
        var numerator = 2 * sum[b] - n * coords[3 * j + b];
        if (numerator % n !== 0) whole = false;
        key.push(numerator / n);
      }
      matched[j] = whole && present.has(key.join(','));
      if (!matched[j]) ++unmatched;
    }
    return { matched: matched, unmatched: unmatched,
             centroid: [sum[0] / n, sum[1] / n, sum[2] / n] };
  }

  function prepare(entry) {
    var coords = entry.coords || decode(entry);
    var found = mirrors(coords);
    var n = coords.length / 3, reach = 0;
    for (var i = 0; i < n; ++i) {
      var d = 0;
      for (var a = 0; a < 3; ++a) {
        var e = coords[3 * i + a] - found.centroid[a];
        d += e * e;
      }
      reach = Math.max(reach, Math.sqrt(d));
    }
    return { entry: entry, coords: coords, n: n, matched: found.matched,
             unmatched: found.unmatched, centroid: found.centroid, reach: reach || 1 };
  }

  // The drawing's pixels follow its size on screen and the screen's density, so that
  // it stays sharp; the drawing itself is in CSS pixels.
  var size = { width: canvas.width, height: canvas.height };
  function fitCanvas() {
    var ratio = window.devicePixelRatio || 1;
    var width = canvas.clientWidth || size.width;
    var height = Math.round(width * 520 / 720);
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
    }
    size = { width: width, height: height };
    context.setTransform(canvas.width / width, 0, 0, canvas.height / height, 0, 0);
  }

  function draw() {
    fitCanvas();
    var width = size.width, height = size.height;
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, width, height);
    if (!shown) return;
    var cy = Math.cos(view.yaw), sy = Math.sin(view.yaw);
    var cp = Math.cos(view.pitch), sp = Math.sin(view.pitch);
    var scale = 0.45 * Math.min(width, height) * view.zoom;
    function project(x, y, z) {
      var x1 = cy * x + sy * z, z1 = -sy * x + cy * z;
      var y1 = cp * y - sp * z1, z2 = sp * y + cp * z1;
      var f = 3 / (3 + z2);
      return { x: width / 2 + x1 * f * scale, y: height / 2 - y1 * f * scale, depth: z2, f: f };
    }
    // The axes through the centroid, a unit of the case's reach long.
    var axes = [[1, 0, 0, 'x'], [0, 1, 0, 'y'], [0, 0, 1, 'z']];
    context.lineWidth = 1;
    context.font = '12px sans-serif';
    axes.forEach(function (axis) {
      var from = project(-axis[0], -axis[1], -axis[2]), to = project(axis[0], axis[1], axis[2]);
      context.strokeStyle = '#bbbbbb';
      context.beginPath();
      context.moveTo(from.x, from.y);
      context.lineTo(to.x, to.y);
      context.stroke();
      context.fillStyle = '#777777';
      context.fillText(axis[3], to.x + 4, to.y - 4);
    });
    var points = [];
    for (var i = 0; i < shown.n; ++i) {
      var p = project((shown.coords[3 * i] - shown.centroid[0]) / shown.reach,
                      (shown.coords[3 * i + 1] - shown.centroid[1]) / shown.reach,
                      (shown.coords[3 * i + 2] - shown.centroid[2]) / shown.reach);
      p.matched = shown.matched[i];
      points.push(p);
    }
    // Far points first, then the centroid's mark, then the unmatched points over all
    // of it, so that they stand out.
    points.sort(function (a, b) { return b.depth - a.depth; });
    points.forEach(function (p) {
      if (!p.matched) return;
      context.fillStyle = 'rgba(21, 101, 192, 0.75)';
      context.beginPath();
      context.arc(p.x, p.y, 2.4 * p.f, 0, 2 * Math.PI);
      context.fill();
    });
    var c = project(0, 0, 0);
    context.strokeStyle = '#000000';
    context.lineWidth = 2;
    context.beginPath();
    context.moveTo(c.x - 10, c.y);
    context.lineTo(c.x + 10, c.y);
    context.moveTo(c.x, c.y - 10);
    context.lineTo(c.x, c.y + 10);
    context.stroke();
    context.beginPath();
    context.arc(c.x, c.y, 6, 0, 2 * Math.PI);
    context.stroke();
    context.lineWidth = 1;
    points.forEach(function (p) {
      if (p.matched) return;
      var side = 7 * p.f;
      context.fillStyle = '#d84315';
      context.strokeStyle = '#000000';
      context.fillRect(p.x - side / 2, p.y - side / 2, side, side);
      context.strokeRect(p.x - side / 2, p.y - side / 2, side, side);
    });
  }

  function say(id, text) { document.getElementById(id).textContent = text; }

  // The points without a mirror: their coordinates, and where they stand in the file:
  // the case's line (the first line is T) and the column of the point's first number.
  var listed = document.querySelector('#viewer-unmatched-list tbody');
  var Listed = 200;
  function listUnmatched() {
    listed.textContent = '';
    var column = 1, shownRows = 0, more = 0;
    for (var i = 0; i < shown.n; ++i) {
      var start = column;
      for (var a = 0; a < 3; ++a) column += String(shown.coords[3 * i + a]).length + 1;
      if (shown.matched[i]) continue;
      if (shownRows === Listed) { ++more; continue; }
      ++shownRows;
      var row = document.createElement('tr');
      [i + 1, shown.coords[3 * i], shown.coords[3 * i + 1], shown.coords[3 * i + 2],
       shown.entry.i + 1, start].forEach(function (value) {
        var cell = document.createElement('td');
        cell.textContent = String(value);
        row.appendChild(cell);
      });
      listed.appendChild(row);
    }
    if (more > 0 || shownRows === 0) {
      var last = document.createElement('tr');
      var cell = document.createElement('td');
      cell.colSpan = 6;
      cell.className = 'text';
      cell.textContent = shownRows === 0 ? 'none: every point has its mirror'
                                         : 'and ' + more + ' more';
      last.appendChild(cell);
      listed.appendChild(last);
    }
  }

  function show(index) {
    shown = prepare(cases[index]);
    var e = shown.entry;
    say('viewer-n', String(shown.n));
    say('viewer-answer', e.y ? 'YES' : 'NO');
    say('viewer-unmatched', String(e.u));
    say('viewer-unmatched-page', String(shown.unmatched));
    say('viewer-agree', shown.unmatched === e.u ? 'The page\u2019s own count agrees with the kit\u2019s.'
                                                : 'The page\u2019s own count DIFFERS from the kit\u2019s.');
    say('viewer-note', e.note || '');
    listUnmatched();
    canvas.setAttribute('aria-label', e.t + ', case ' + e.i + ': ' + shown.n + ' points, ' +
                        e.u + ' without a mirror, answer ' + (e.y ? 'YES' : 'NO'));
    draw();
  }

  function fillCases(chosen) {
    caseSelect.textContent = '';
    cases.forEach(function (e, index) {
      if (e.t !== testSelect.value) return;
      var option = document.createElement('option');
      option.value = String(index);
      option.textContent = 'case ' + e.i + ' \u00b7 ' + (e.y ? 'YES' : 'NO') + ' \u00b7 n = ' +
          e.n + ' \u00b7 ' + e.u + ' unmatched' + (e.note ? ' \u00b7 ' + e.note : '');
      caseSelect.appendChild(option);
    });
    if (chosen !== undefined) caseSelect.value = String(chosen);
    if (caseSelect.options.length) show(Number(caseSelect.value));
  }

  var tests = [];
  function addTest(t) {
    if (tests.indexOf(t) >= 0) return;
    tests.push(t);
    var option = document.createElement('option');
    option.value = t;
    option.textContent = t;
    testSelect.appendChild(option);
  }
  cases.forEach(function (e) { addTest(e.t); });
  testSelect.addEventListener('change', function () { fillCases(); });

  // A cell of the matrix that names a case leads to it.
  function choose(index) {
    testSelect.value = cases[index].t;
    fillCases(index);
  }
  Array.prototype.forEach.call(document.querySelectorAll('a[data-case]'), function (link) {
    link.addEventListener('click', function () { choose(Number(link.getAttribute('data-case'))); });
  });

  // Any case of any test: its file, opened here, read in this page and nowhere else.
  // Each line after the first (T) is a case; the answer is this page's judgement (a case
  // is symmetric when every point has its mirror).
  var fileInput = document.getElementById('viewer-file');
  fileInput.addEventListener('change', function () {
    var file = fileInput.files && fileInput.files[0];
    if (!file) return;
    var reader = new FileReader();
    reader.onload = function () {
      var lines = String(reader.result).split(/\r?\n/);
      var name = file.name + ' (opened)';
      var first = -1;
      for (var k = 1; k < lines.length; ++k) {
        if (!/^-?\d+( -?\d+)*$/.test(lines[k])) continue;
        var coords = lines[k].split(' ').map(Number);
        if (coords.length % 3 !== 0) continue;
        var found = mirrors(coords);
        var entry = { t: name, i: k, y: found.unmatched === 0, n: coords.length / 3,
                      u: found.unmatched, note: 'read from the file; the answer is this page\u2019s',
                      coords: coords };
        if (first < 0) first = cases.length;
        cases.push(entry);
      }
      if (first < 0) {
        say('viewer-note', file.name + ' holds no case line this page can read.');
        return;
      }
      addTest(name);
      testSelect.value = name;
      fillCases(first);
    };
    reader.readAsText(file);
  });
  caseSelect.addEventListener('change', function () { show(Number(caseSelect.value)); });

  function zoomBy(factor) {
    view.zoom = Math.min(20, Math.max(0.2, view.zoom * factor));
    draw();
  }
  function rotate(yaw, pitch) {
    view.yaw += yaw;
    view.pitch = Math.max(-1.55, Math.min(1.55, view.pitch + pitch));
    draw();
  }
  function reset() {
    view.yaw = Start.yaw;
    view.pitch = Start.pitch;
    view.zoom = Start.zoom;
    draw();
  }
  document.getElementById('viewer-zoom-in').addEventListener('click', function () { zoomBy(1.25); });
  document.getElementById('viewer-zoom-out').addEventListener('click', function () { zoomBy(0.8); });
  document.getElementById('viewer-reset').addEventListener('click', reset);
  // The wheel zooms only while the drawing has the focus; otherwise it scrolls the page.
  canvas.addEventListener('wheel', function (event) {
    if (document.activeElement !== canvas) return;
    event.preventDefault();
    zoomBy(event.deltaY < 0 ? 1.1 : 1 / 1.1);
  }, { passive: false });
  window.addEventListener('resize', draw);
  var drag = null;
  canvas.addEventListener('pointerdown', function (event) {
    drag = { x: event.clientX, y: event.clientY };
    canvas.setPointerCapture(event.pointerId);
    canvas.focus();
  });
  canvas.addEventListener('pointermove', function (event) {
    if (!drag) return;
    rotate((event.clientX - drag.x) * 0.01, (event.clientY - drag.y) * 0.01);
    drag = { x: event.clientX, y: event.clientY };
  });
  function endDrag() { drag = null; }
  canvas.addEventListener('pointerup', endDrag);
  canvas.addEventListener('pointercancel', endDrag);
  canvas.addEventListener('keydown', function (event) {
    var step = 0.1;
    var actions = {
      ArrowLeft: function () { rotate(-step, 0); },
      ArrowRight: function () { rotate(step, 0); },
      ArrowUp: function () { rotate(0, -step); },
      ArrowDown: function () { rotate(0, step); },
      '+': function () { zoomBy(1.25); },
      '=': function () { zoomBy(1.25); },
      '-': function () { zoomBy(0.8); },
      '0': reset,
      Home: reset
    };
    if (!actions[event.key]) return;
    event.preventDefault();
    actions[event.key]();
  });
  if (tests.length) fillCases();
  else draw();
})();
