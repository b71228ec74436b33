// The dependency page: reads the data element, draws the levelled diagram
// (SVG, up to DIAGRAM_MAX_NODES nodes) and the matrix (a canvas that draws
// only the cells in view), and shows the evidence of what is selected.
// Names from the data are only ever set as text, never parsed as markup.
"use strict";
(function () {
  const D = JSON.parse(document.getElementById("data").textContent);
  const SVG = "http://www.w3.org/2000/svg";
  const DIAGRAM_MAX_NODES = 1000;
  const DIAGRAM_MAX_EDGES = 10000;
  const LIST_MAX = 200;
  const EVIDENCE_MAX = 100;
  const $ = (id) => document.getElementById(id);

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = String(text);
    return e;
  }
  function svg(tag, attrs) {
    const e = document.createElementNS(SVG, tag);
    for (const k in attrs) e.setAttribute(k, attrs[k]);
    return e;
  }
  function plural(n, word) { return n + " " + word + (n === 1 ? "" : "s"); }

  // Files of each group, and the lookups of cuts.
  const groupFiles = D.nodes.map(() => []);
  D.fileGroup.forEach((g, f) => { if (g < groupFiles.length) groupFiles[g].push(f); });
  const fileCut = new Set(D.fileCuts);
  const groupCutCycle = new Map(D.cuts.map(([e, c]) => [e, c]));
  const groupEdgeAt = new Map(D.edges.map((e, i) => [e[0] * D.nodes.length + e[1], i]));
  const canOpen = D.grouping !== "file";

  const expanded = new Set();
  let view = null;
  let selected = null; // {kind: "node", unit} or {kind: "edge", edge}
  let query = "";

  // The graph shown: the grouped answers as given, or, with groups opened,
  // the file edges aggregated between the groups still closed and the files
  // of the open ones, with levels and cycles computed here.
  function buildView() {
    const units = [];
    const unitOfFile = new Int32Array(D.files.length);
    const unitOfGroup = new Int32Array(D.nodes.length).fill(-1);
    D.nodes.forEach((name, g) => {
      if (expanded.has(g)) {
        for (const f of groupFiles[g]) {
          unitOfFile[f] = units.length;
          units.push({ kind: "file", index: f, group: g, name: D.files[f], files: 1, level: D.fileLevel[f] });
        }
      } else {
        unitOfGroup[g] = units.length;
        for (const f of groupFiles[g]) unitOfFile[f] = units.length;
        units.push({ kind: "group", index: g, name: name, files: D.nodeFileCount[g], level: D.nodeLevel[g] });
      }
    });
    let edges;
    let cycles;
    if (expanded.size === 0) {
      edges = D.edges.map((e, i) => ({ from: e[0], to: e[1], weight: e[2], fileEdges: e[3].filter((f) => f < D.fileEdges.length), group: i }));
      cycles = D.cycles.map((c) => c.slice());
    } else {
      const at = new Map();
      edges = [];
      D.fileEdges.forEach((fe, i) => {
        const a = unitOfFile[fe[0]], b = unitOfFile[fe[1]];
        if (a === b || fe[0] >= D.files.length || fe[1] >= D.files.length) return;
        const key = a * units.length + b;
        let e = at.get(key);
        if (!e) {
          e = { from: a, to: b, weight: 0, fileEdges: [], group: -1 };
          at.set(key, e);
          edges.push(e);
        }
        e.weight += fe[2];
        e.fileEdges.push(i);
      });
      for (const e of edges) {
        const ua = units[e.from], ub = units[e.to];
        if (ua.kind === "group" && ub.kind === "group") {
          const g = groupEdgeAt.get(ua.index * D.nodes.length + ub.index);
          if (g !== undefined) e.group = g;
        }
      }
      cycles = computeLevels(units, edges);
    }
    const cycleOf = new Int32Array(units.length).fill(-1);
    cycles.forEach((c, i) => c.forEach((u) => { cycleOf[u] = i; }));
    for (const e of edges) {
      const inCycle = cycleOf[e.from] >= 0 && cycleOf[e.from] === cycleOf[e.to];
      e.cut = inCycle && ((e.group >= 0 && groupCutCycle.has(e.group)) || e.fileEdges.some((f) => fileCut.has(f)));
    }
    const order = units.map((u, i) => i);
    order.sort((a, b) => (units[a].level - units[b].level) ||
      ((cycleOf[a] < 0 ? 1e9 : cycleOf[a]) - (cycleOf[b] < 0 ? 1e9 : cycleOf[b])) ||
      (units[a].name < units[b].name ? -1 : units[a].name > units[b].name ? 1 : 0));
    const position = new Int32Array(units.length);
    order.forEach((u, p) => { position[u] = p; });
    const out = units.map(() => []);
    const into = units.map(() => []);
    edges.forEach((e, i) => { out[e.from].push(i); into[e.to].push(i); });
    let levels = 0;
    for (const u of units) levels = Math.max(levels, u.level);
    view = { units, edges, cycles, cycleOf, order, position, out, into, levels };
  }

  // Strongly connected components (iterative, so that deep graphs do not
  // overflow the stack) and each unit's level: 1 + the highest level of what
  // its component depends on. Returns the cycles, each sorted, by first unit.
  function computeLevels(units, edges) {
    const n = units.length;
    const succ = units.map(() => []);
    for (const e of edges) succ[e.from].push(e.to);
    const index = new Int32Array(n).fill(-1), low = new Int32Array(n), comp = new Int32Array(n).fill(-1);
    const onStack = new Uint8Array(n), stack = [], compLevel = [], members = [];
    let counter = 0;
    for (let root = 0; root < n; ++root) {
      if (index[root] >= 0) continue;
      const work = [[root, 0]];
      index[root] = low[root] = counter++; stack.push(root); onStack[root] = 1;
      while (work.length) {
        const top = work[work.length - 1];
        const v = top[0];
        if (top[1] < succ[v].length) {
          const w = succ[v][top[1]++];
          if (index[w] < 0) {
            index[w] = low[w] = counter++; stack.push(w); onStack[w] = 1;
            work.push([w, 0]);
          } else if (onStack[w]) {
            low[v] = Math.min(low[v], index[w]);
          }
          continue;
        }
        work.pop();
        if (work.length) { const p = work[work.length - 1][0]; low[p] = Math.min(low[p], low[v]); }
        if (low[v] !== index[v]) continue;
        const c = compLevel.length, list = [];
        let w;
        do { w = stack.pop(); onStack[w] = 0; comp[w] = c; list.push(w); } while (w !== v);
        // Every component this one depends on was finished before it.
        let level = 1;
        for (const u of list) for (const s of succ[u]) if (comp[s] !== c) level = Math.max(level, compLevel[comp[s]] + 1);
        compLevel.push(level);
        members.push(list);
      }
    }
    units.forEach((u, i) => { u.level = compLevel[comp[i]]; });
    const cycles = members.filter((m) => m.length > 1).map((m) => m.sort((a, b) => a - b));
    cycles.sort((a, b) => a[0] - b[0]);
    return cycles;
  }

  function edgeTypes(e) {
    const seen = new Set();
    for (const f of e.fileEdges) for (const t of D.fileEdges[f][3]) seen.add(t);
    return Array.from(seen).map((t) => D.types[t]).sort();
  }
  function unitLabel(u) { return view.units[u].name; }
  function fileName(ref) { return typeof ref === "number" ? D.files[ref] : ref; }

  // --- header -------------------------------------------------------------
  function drawHeader() {
    const title = "Dependencies of " + (D.root || "the analysed tree");
    document.title = title;
    $("title").textContent = title;
    const dl = $("figures");
    const figures = D.figures, files = D.fileFigures;
    const items = [
      ["Files", files.nodes], ["File edges", D.fileEdges.length], ["Grouped by", D.grouping],
      ["Nodes", figures.nodes], ["Edges", figures.edges], ["Cycles", figures.cycles], ["Levels", figures.levels],
      ["CCD", figures.ccd], ["ACD", figures.acd], ["NCCD", figures.nccd],
      ["Analysed", D.run.filesAnalysed], ["Unreadable", D.run.unreadable]];
    if (D.run.unlisted) items.push(["Unlisted folders", D.run.unlisted]);
    for (const [k, v] of items) {
      const d = el("div");
      d.append(el("dt", "", k), el("dd", "", v));
      dl.append(d);
    }
  }

  // --- lists --------------------------------------------------------------
  function pickButton(text, onPick, cls) {
    const li = el("li");
    const b = el("button", cls || "", text);
    b.type = "button";
    b.addEventListener("click", onPick);
    li.append(b);
    return li;
  }
  function drawLists() {
    const q = query.toLowerCase();
    const nodeList = $("node-list"), edgeList = $("edge-list");
    nodeList.replaceChildren();
    edgeList.replaceChildren();
    let shown = 0, total = 0;
    for (const u of view.order) {
      if (q && !view.units[u].name.toLowerCase().includes(q)) continue;
      ++total;
      if (shown >= LIST_MAX) continue;
      ++shown;
      nodeList.append(pickButton(view.units[u].name, () => select({ kind: "node", unit: u }), view.units[u].kind));
    }
    if (total > shown) nodeList.append(el("li", "more", (total - shown) + " more: refine the search"));
    $("node-count").textContent = "(" + total + ")";
    // Edges: those whose types match the search, else those of the selected node, else all.
    let candidates;
    if (q) {
      const types = new Set();
      D.types.forEach((t, i) => { if (t.toLowerCase().includes(q)) types.add(i); });
      candidates = view.edges.map((e, i) => i).filter((i) => {
        const e = view.edges[i];
        return types.size && e.fileEdges.some((f) => D.fileEdges[f][3].some((t) => types.has(t)));
      });
    } else if (selected && selected.kind === "node") {
      candidates = view.out[selected.unit].concat(view.into[selected.unit]);
    } else {
      candidates = view.edges.map((e, i) => i);
    }
    shown = 0;
    for (const i of candidates) {
      if (shown++ >= LIST_MAX) break;
      const e = view.edges[i];
      const text = unitLabel(e.from) + " \u2192 " + unitLabel(e.to) + (e.cut ? " (cut)" : "");
      edgeList.append(pickButton(text, () => select({ kind: "edge", edge: i }), e.cut ? "cut" : ""));
    }
    if (candidates.length > LIST_MAX) edgeList.append(el("li", "more", (candidates.length - LIST_MAX) + " more"));
    $("edge-count").textContent = "(" + candidates.length + ")";
  }

  // --- diagram ------------------------------------------------------------
  let diagramNodes = [], diagramEdges = [];
  function drawDiagram() {
    const box = $("diagram");
    box.replaceChildren();
    diagramNodes = []; diagramEdges = [];
    const { units, edges, order, cycleOf, levels } = view;
    if (units.length > DIAGRAM_MAX_NODES || edges.length > DIAGRAM_MAX_EDGES) {
      box.append(el("p", "too-big", "The diagram is drawn for up to " + DIAGRAM_MAX_NODES + " nodes and " +
        DIAGRAM_MAX_EDGES + " edges; this view has " + plural(units.length, "node") + " and " +
        plural(edges.length, "edge") + ". The matrix shows them all."));
      return;
    }
    const rowHeight = 110, gap = 24, margin = 30;
    const place = new Array(units.length);
    const rowWidth = new Array(levels + 1).fill(margin);
    const cycleSpan = new Map();
    let lastCycle = -1, lastLevel = -1;
    for (const u of order) {
      const unit = units[u];
      if (unit.level !== lastLevel) { lastCycle = -1; lastLevel = unit.level; }
      const c = cycleOf[u];
      if (c !== lastCycle && lastCycle >= 0) rowWidth[unit.level] += gap; // room after a cycle's frame
      if (c >= 0 && c !== lastCycle) rowWidth[unit.level] += gap;
      lastCycle = c;
      const h = 18 + Math.round(5 * Math.log2(1 + unit.files));
      const w = Math.min(260, 16 + 7 * unit.name.length) + (canOpen ? 18 : 0);
      const x = rowWidth[unit.level];
      const y = margin + 24 + (levels - unit.level) * rowHeight + (60 - h) / 2;
      place[u] = { x, y, w, h };
      rowWidth[unit.level] = x + w + gap;
      if (c >= 0) {
        const s = cycleSpan.get(c) || { x0: x, x1: x + w, y0: y, y1: y + h };
        s.x0 = Math.min(s.x0, x); s.x1 = Math.max(s.x1, x + w);
        s.y0 = Math.min(s.y0, y); s.y1 = Math.max(s.y1, y + h);
        cycleSpan.set(c, s);
      }
    }
    const width = Math.max(...rowWidth) + margin;
    const height = margin * 2 + 24 + levels * rowHeight;
    const root = svg("svg", { width, height, viewBox: "0 0 " + width + " " + height, role: "img",
      "aria-label": "Levelled diagram of " + plural(units.length, "node") });
    const defs = svg("defs", {});
    for (const [id, cls] of [["arrow", "arrow"], ["arrow-up", "arrow up"]]) {
      const m = svg("marker", { id, viewBox: "0 0 10 10", refX: 9, refY: 5, markerWidth: 9, markerHeight: 9, markerUnits: "userSpaceOnUse", orient: "auto-start-reverse" });
      m.append(svg("path", { d: "M0,0 L10,5 L0,10 z", class: cls }));
      defs.append(m);
    }
    root.append(defs);
    for (let level = 1; level <= levels; ++level) {
      const y = margin + 24 + (levels - level) * rowHeight;
      const t = svg("text", { x: 4, y: y - 6, class: "level-label" });
      t.textContent = "level " + level;
      root.append(t);
    }
    cycleSpan.forEach((s, c) => {
      const g = svg("g", { class: "cycle", "data-cycle": c + 1 });
      g.append(svg("rect", { x: s.x0 - 10, y: s.y0 - 22, width: s.x1 - s.x0 + 20, height: s.y1 - s.y0 + 32, rx: 8 }));
      const t = svg("text", { x: s.x0 - 4, y: s.y0 - 8, class: "cycle-label" });
      t.textContent = "cycle " + (c + 1);
      g.append(t);
      root.append(g);
    });
    const edgeLayer = svg("g", { class: "edges" });
    root.append(edgeLayer);
    edges.forEach((e, i) => {
      const a = place[e.from], b = place[e.to];
      const up = units[e.from].level <= units[e.to].level; // within a cycle, or against the levels
      let d, mx, my;
      if (up) {
        // Sideways edges arc above the row when they run rightwards and
        // below it when they run leftwards, so the two directions of a cycle part.
        const above = a.x < b.x;
        const x1 = a.x + a.w / 2, x2 = b.x + b.w / 2;
        const y1 = above ? a.y : a.y + a.h, y2 = above ? b.y : b.y + b.h;
        const lift = (above ? -1 : 1) * (30 + Math.min(40, Math.abs(x2 - x1) / 6));
        const cy = (above ? Math.min(y1, y2) : Math.max(y1, y2)) + lift;
        d = "M" + x1 + "," + y1 + " C" + x1 + "," + cy + " " + x2 + "," + cy + " " + x2 + "," + y2;
        mx = (x1 + x2) / 2; my = cy - 0.25 * lift;
      } else {
        const x1 = a.x + a.w / 2, y1 = a.y + a.h, x2 = b.x + b.w / 2, y2 = b.y;
        d = "M" + x1 + "," + y1 + " C" + x1 + "," + (y1 + 40) + " " + x2 + "," + (y2 - 40) + " " + x2 + "," + y2;
        mx = (x1 + x2) / 2; my = (y1 + y2) / 2;
      }
      const g = svg("g", { class: "edge" + (up ? " up" : "") + (e.cut ? " cut" : ""), "data-edge": i });
      const width = 1 + Math.log2(e.fileEdges.length);
      g.append(svg("path", { d, class: "hit" }));
      g.append(svg("path", { d, class: "line", "stroke-width": width, "marker-end": up ? "url(#arrow-up)" : "url(#arrow)" }));
      if (e.cut) {
        const t = svg("text", { x: mx, y: my, class: "cut-label" });
        t.textContent = "cut";
        g.append(t);
      }
      const title = svg("title", {});
      title.textContent = unitLabel(e.from) + " \u2192 " + unitLabel(e.to) + ": " + plural(e.fileEdges.length, "file edge");
      g.append(title);
      g.addEventListener("click", () => select({ kind: "edge", edge: i }));
      edgeLayer.append(g);
      diagramEdges[i] = g;
    });
    order.forEach((u) => {
      const unit = units[u], p = place[u];
      const g = svg("g", { class: "node " + unit.kind, "data-node": u, transform: "translate(" + p.x + "," + p.y + ")" });
      g.append(svg("rect", { width: p.w, height: p.h, rx: 4 }));
      const t = svg("text", { x: 8, y: p.h / 2 + 4 });
      t.textContent = unit.name.length > 34 ? "\u2026" + unit.name.slice(-33) : unit.name;
      g.append(t);
      const title = svg("title", {});
      title.textContent = unit.name + " (" + plural(unit.files, "file") + ", level " + unit.level + ")";
      g.append(title);
      g.addEventListener("click", () => select({ kind: "node", unit: u }));
      if (canOpen) {
        const toggle = svg("g", { class: "toggle", transform: "translate(" + (p.w - 16) + "," + (p.h / 2 - 7) + ")" });
        toggle.append(svg("rect", { width: 14, height: 14, rx: 2 }));
        const s = svg("text", { x: 7, y: 11 });
        s.textContent = unit.kind === "group" ? "+" : "\u2212";
        toggle.append(s);
        const tt = svg("title", {});
        tt.textContent = unit.kind === "group" ? "Open into its files" : "Close " + D.nodes[unit.group];
        toggle.append(tt);
        toggle.addEventListener("click", (ev) => { ev.stopPropagation(); toggleGroup(unit); });
        g.append(toggle);
      }
      root.append(g);
      diagramNodes[u] = g;
    });
    box.append(root);
  }

  function toggleGroup(unit) {
    const group = unit.kind === "group" ? unit.index : unit.group;
    if (unit.kind === "group") expanded.add(group); else expanded.delete(group);
    const key = unit.kind === "group" ? null : { kind: "group", index: group };
    selected = null;
    refresh();
    if (key) {
      const u = view.units.findIndex((x) => x.kind === "group" && x.index === group);
      if (u >= 0) select({ kind: "node", unit: u });
    }
  }

  // --- matrix -------------------------------------------------------------
  const CELL = 14, LABEL = 220, HEAD = 40;
  let rowCells = null;
  function prepareMatrix() {
    const n = view.units.length;
    rowCells = Array.from({ length: n }, () => []);
    view.edges.forEach((e, i) => rowCells[view.position[e.from]].push([view.position[e.to], i]));
    for (const r of rowCells) r.sort((a, b) => a[0] - b[0]);
    $("matrix-space").style.width = (LABEL + n * CELL + 20) + "px";
    $("matrix-space").style.height = (HEAD + n * CELL + 20) + "px";
    $("matrix-hint").textContent = "Row depends on column; each cell counts the file edges. " +
      plural(n, "node") + ", in level order; cycles are framed on the diagonal.";
  }
  function drawMatrix() {
    const scroll = $("matrix-scroll"), canvas = $("matrix-canvas");
    if ($("matrix").hidden) return;
    const w = scroll.clientWidth, h = scroll.clientHeight, ratio = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.floor(w * ratio)); canvas.height = Math.max(1, Math.floor(h * ratio));
    canvas.style.width = w + "px"; canvas.style.height = h + "px";
    canvas.style.left = scroll.scrollLeft + "px"; canvas.style.top = scroll.scrollTop + "px";
    const ctx = canvas.getContext("2d");
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.fillStyle = "#fff"; ctx.fillRect(0, 0, w, h);
    const n = view.units.length, sx = scroll.scrollLeft, sy = scroll.scrollTop;
    const r0 = Math.max(0, Math.floor(sy / CELL)), r1 = Math.min(n, Math.ceil((sy + h - HEAD) / CELL) + 1);
    const c0 = Math.max(0, Math.floor(sx / CELL)), c1 = Math.min(n, Math.ceil((sx + w - LABEL) / CELL) + 1);
    const X = (c) => LABEL + c * CELL - sx, Y = (r) => HEAD + r * CELL - sy;
    const hl = highlightSets();
    ctx.font = "11px sans-serif"; ctx.textBaseline = "middle"; ctx.textAlign = "center";
    for (let r = r0; r < r1; ++r) {
      const y = Y(r);
      if (hl && (hl.deps.has(view.order[r]) || view.order[r] === hl.unit)) { ctx.fillStyle = "#eef4ff"; ctx.fillRect(LABEL, y, w, CELL); }
      for (const [c, i] of rowCells[r]) {
        if (c < c0) continue;
        if (c >= c1) break;
        const e = view.edges[i], count = e.fileEdges.length;
        const shade = Math.min(1, 0.25 + Math.log2(1 + count) / 6);
        const isSel = selected && selected.kind === "edge" && selected.edge === i;
        // Against the level order (above the diagonal) or within a cycle: red; the usual direction: blue.
        const against = c > r || (view.cycleOf[e.from] >= 0 && view.cycleOf[e.from] === view.cycleOf[e.to]);
        ctx.fillStyle = isSel ? "#d4380d" : (against ? "rgba(200,30,30," + shade + ")" : "rgba(30,80,160," + shade + ")");
        ctx.fillRect(X(c) + 1, y + 1, CELL - 2, CELL - 2);
        if (count > 1 && CELL >= 14) { ctx.fillStyle = "#fff"; ctx.fillText(count > 99 ? "+" : String(count), X(c) + CELL / 2, y + CELL / 2); }
      }
    }
    ctx.strokeStyle = "#d4380d"; ctx.lineWidth = 2;
    view.cycles.forEach((cycle) => {
      let lo = n, hi = -1;
      for (const u of cycle) { lo = Math.min(lo, view.position[u]); hi = Math.max(hi, view.position[u]); }
      if (hi < r0 || lo > r1 || hi < c0 || lo > c1) return;
      ctx.strokeRect(X(lo), Y(lo), (hi - lo + 1) * CELL, (hi - lo + 1) * CELL);
    });
    ctx.strokeStyle = "#999"; ctx.lineWidth = 1;
    for (let p = Math.max(1, Math.min(r0, c0)); p < Math.max(r1, c1); ++p) {
      if (view.units[view.order[p]].level === view.units[view.order[p - 1]].level) continue;
      ctx.beginPath(); ctx.moveTo(X(p), HEAD); ctx.lineTo(X(p), h); ctx.moveTo(LABEL, Y(p)); ctx.lineTo(w, Y(p)); ctx.stroke();
    }
    ctx.fillStyle = "#f6f6f6"; ctx.fillRect(0, 0, LABEL, h); ctx.fillRect(0, 0, w, HEAD);
    ctx.fillStyle = "#222"; ctx.textAlign = "left";
    for (let r = r0; r < r1; ++r) {
      const u = view.order[r], name = view.units[u].name;
      ctx.fillStyle = hl && u === hl.unit ? "#d4380d" : "#222";
      const label = (r + 1) + " " + (name.length > 30 ? "\u2026" + name.slice(-29) : name);
      ctx.fillText(label, 4, Y(r) + CELL / 2, LABEL - 8);
    }
    ctx.fillStyle = "#f6f6f6"; ctx.fillRect(0, 0, LABEL, HEAD);
    ctx.fillStyle = "#222"; ctx.textAlign = "center";
    for (let c = c0; c < c1; ++c) {
      if ((c + 1) % 5 !== 0 && c !== c0) continue;
      ctx.save(); ctx.translate(X(c) + CELL / 2, HEAD - 4); ctx.rotate(-Math.PI / 2); ctx.textAlign = "left";
      ctx.fillText(String(c + 1), 0, 0); ctx.restore();
    }
  }
  function matrixClick(ev) {
    const scroll = $("matrix-scroll"), rect = scroll.getBoundingClientRect();
    const x = ev.clientX - rect.left + scroll.scrollLeft - LABEL, y = ev.clientY - rect.top + scroll.scrollTop - HEAD;
    if (y < 0) return;
    const r = Math.floor(y / CELL), c = Math.floor(x / CELL);
    if (r >= view.units.length) return;
    const hit = c >= 0 ? rowCells[r].find((cell) => cell[0] === c) : undefined;
    select(hit ? { kind: "edge", edge: hit[1] } : { kind: "node", unit: view.order[r] });
  }

  // --- selection ----------------------------------------------------------
  // What the selected node depends on and what depends on it, directly and transitively.
  function reach(start, next, pick) {
    const seen = new Set([start]), direct = new Set(), queue = [start];
    for (const i of next[start]) direct.add(pick(view.edges[i]));
    while (queue.length) {
      const u = queue.pop();
      for (const i of next[u]) { const v = pick(view.edges[i]); if (!seen.has(v)) { seen.add(v); queue.push(v); } }
    }
    seen.delete(start);
    return { all: seen, direct };
  }
  let highlight = null;
  function highlightSets() { return highlight; }
  function computeHighlight() {
    highlight = null;
    if (!selected || selected.kind !== "node") return;
    const u = selected.unit;
    const deps = reach(u, view.out, (e) => e.to), users = reach(u, view.into, (e) => e.from);
    highlight = { unit: u, deps: deps.all, directDeps: deps.direct, users: users.all, directUsers: users.direct };
  }
  function applyHighlight() {
    const hl = highlight;
    diagramNodes.forEach((g, u) => {
      if (!g) return;
      const c = g.classList;
      c.toggle("selected", !!selected && selected.kind === "node" && selected.unit === u);
      c.toggle("dep", !!hl && hl.directDeps.has(u));
      c.toggle("dep-far", !!hl && hl.deps.has(u) && !hl.directDeps.has(u));
      c.toggle("user", !!hl && hl.directUsers.has(u));
      c.toggle("user-far", !!hl && hl.users.has(u) && !hl.directUsers.has(u));
      c.toggle("faded", !!hl && u !== hl.unit && !hl.deps.has(u) && !hl.users.has(u));
      c.toggle("match", !!query && view.units[u].name.toLowerCase().includes(query.toLowerCase()));
    });
    diagramEdges.forEach((g, i) => {
      if (!g) return;
      const e = view.edges[i];
      const onPath = !!hl && (((e.from === hl.unit || hl.deps.has(e.from)) && hl.deps.has(e.to)) ||
        ((e.to === hl.unit || hl.users.has(e.to)) && hl.users.has(e.from)));
      g.classList.toggle("selected", !!selected && selected.kind === "edge" && selected.edge === i);
      g.classList.toggle("on-path", onPath);
      g.classList.toggle("faded", !!hl && !onPath);
    });
  }

  function select(what) {
    selected = what;
    computeHighlight();
    applyHighlight();
    drawPanel();
    drawMatrix();
    if (!query) drawLists();
  }

  function section(panel, title) {
    panel.append(el("h3", "", title));
    const ul = el("ul");
    panel.append(ul);
    return ul;
  }
  function drawPanel() {
    const panel = $("panel");
    panel.replaceChildren();
    if (!selected) { panel.append(el("p", "", "Select a node or an edge to see its evidence.")); return; }
    if (selected.kind === "node") {
      const u = selected.unit, unit = view.units[u];
      panel.append(el("h2", "", unit.name));
      const facts = (unit.kind === "file" ? "file of " + D.nodes[unit.group] : D.grouping) + ", " +
        plural(unit.files, "file") + ", level " + unit.level +
        (view.cycleOf[u] >= 0 ? ", in cycle " + (view.cycleOf[u] + 1) : "");
      panel.append(el("p", "", facts));
      if (canOpen) {
        const b = el("button", "open", unit.kind === "group" ? "Open into its files" : "Close " + D.nodes[unit.group]);
        b.type = "button";
        b.addEventListener("click", () => toggleGroup(unit));
        panel.append(b);
      }
      const hl = highlight;
      panel.append(el("p", "", "Depends on " + hl.directDeps.size + " directly, " + hl.deps.size + " in all; used by " +
        hl.directUsers.size + " directly, " + hl.users.size + " in all."));
      const deps = section(panel, "Depends on");
      for (const i of view.out[u].slice(0, LIST_MAX)) deps.append(pickButton(unitLabel(view.edges[i].to), () => select({ kind: "edge", edge: i })));
      const users = section(panel, "Used by");
      for (const i of view.into[u].slice(0, LIST_MAX)) users.append(pickButton(unitLabel(view.edges[i].from), () => select({ kind: "edge", edge: i })));
      if (unit.kind === "group" && canOpen) {
        const files = section(panel, "Files");
        for (const f of groupFiles[unit.index].slice(0, LIST_MAX)) files.append(el("li", "", D.files[f]));
      }
      return;
    }
    const e = view.edges[selected.edge];
    panel.append(el("h2", "", unitLabel(e.from) + " \u2192 " + unitLabel(e.to)));
    panel.append(el("p", "", plural(e.fileEdges.length, "file edge") + ", weight " + e.weight + (e.cut ? "; cut to break cycle " + (view.cycleOf[e.from] + 1) : "")));
    const types = section(panel, "Types");
    for (const t of edgeTypes(e)) types.append(el("li", "type", t));
    for (const f of e.fileEdges.slice(0, EVIDENCE_MAX)) {
      const fe = D.fileEdges[f], from = D.files[fe[0]];
      const box = el("div", "evidence");
      box.append(el("h3", "", from + " \u2192 " + D.files[fe[1]] + (fileCut.has(f) ? " (cut)" : "")));
      const uses = el("ul", "uses");
      for (const use of fe[4]) {
        const li = el("li");
        li.append(el("span", "type", typeof use[0] === "number" ? D.types[use[0]] : use[0]));
        li.append(document.createTextNode(": "));
        li.append(el("span", "lines", use.slice(1).map((line) => from + ":" + line).join(", ")));
        uses.append(li);
      }
      box.append(uses);
      if (fe[5]) {
        box.append(el("p", "via", "included at " + from + ":" + fe[5] + " through " + fe[6].map(fileName).join(" \u2192 ")));
      } else {
        box.append(el("p", "via", "seen through no include of " + from));
      }
      panel.append(box);
    }
    if (e.fileEdges.length > EVIDENCE_MAX) panel.append(el("p", "more", (e.fileEdges.length - EVIDENCE_MAX) + " more file edges"));
  }

  // --- tabs, search, start --------------------------------------------------
  function showTab(which) {
    const matrix = which === "matrix";
    $("diagram").hidden = matrix; $("matrix").hidden = !matrix;
    $("tab-diagram").setAttribute("aria-selected", String(!matrix));
    $("tab-matrix").setAttribute("aria-selected", String(matrix));
    drawMatrix();
  }
  function refresh() {
    buildView();
    prepareMatrix();
    computeHighlight();
    drawDiagram();
    applyHighlight();
    drawLists();
    drawPanel();
    drawMatrix();
  }

  drawHeader();
  let searchTimer = 0;
  $("search").addEventListener("input", (ev) => {
    clearTimeout(searchTimer);
    searchTimer = setTimeout(() => { query = ev.target.value.trim(); drawLists(); applyHighlight(); }, 120);
  });
  $("tab-diagram").addEventListener("click", () => showTab("diagram"));
  $("tab-matrix").addEventListener("click", () => showTab("matrix"));
  $("collapse-all").addEventListener("click", () => { expanded.clear(); selected = null; refresh(); });
  $("collapse-all").hidden = !canOpen;
  $("matrix-scroll").addEventListener("scroll", () => requestAnimationFrame(drawMatrix));
  $("matrix-canvas").addEventListener("click", matrixClick);
  window.addEventListener("resize", () => requestAnimationFrame(drawMatrix));
  refresh();
  if (view.units.length > DIAGRAM_MAX_NODES || view.edges.length > DIAGRAM_MAX_EDGES) showTab("matrix");
  document.body.dataset.ready = "1";
})();
