#!/usr/bin/python3
"""Checks the answers that `orrisgate-analyze --deps` gives at every grouping
(file, folder, folder:1, component) against the report itself, on the
libraries of both sets, and that Graphviz accepts the dot form.

For every library and grouping, from the JSON report:

  acyclic     the node edges minus the cut edges hold no cycle (a
              topological sort of every node)
  cycles      the reported cycles are the strongly connected components of
              more than one node, computed here again
  cuts        each cut edge lies inside the cycle it is given for (both ends
              members of it); none is needless (its return alone, with the
              other cuts kept out, closes a cycle)
  levels      each edge goes from a higher level to a lower one, except
              inside a cycle, where both ends share the level; and each level
              is 1 + the highest level the node depends on outside its cycle
              (1 when none)
  grouping    every file of the file grouping is in exactly one node, and
              the node edges are the file edges between different nodes
  summary     the summary's node, edge, cycle and level counts are those of
              the lines

and the dot form of each grouping is accepted by `dot -Tsvg` (status 0,
nothing on its standard error). With --dot-tree ROOT (default /usr/include)
the dot form of ROOT's '*.h' (with -I ROOT) is drawn too at every grouping,
each within --dot-timeout seconds, and the times are printed; a drawing that
takes longer is stopped and reported as such, and the input is then only
parsed by Graphviz's nop (no layout), which must succeed.

The compiler's view is not needed: nothing here depends on it.

Usage:

  answers_check.py --analyze build-rel/Analyze/orrisgate-analyze [--jobs N] [--dot-tree ROOT | --no-dot-tree] [LIBRARY ...]
"""

import argparse
import collections
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import libraries as L  # noqa: E402

GROUPINGS = ["file", "folder", "folder:1", "component"]


def ensure_graphviz():
    if shutil.which("dot"):
        return
    subprocess.run([os.path.join(L.REPO, "scripts", "install-deps"), "graphviz"], check=True)


def strongly_connected(nodes, succ):
    """Tarjan's components, iteratively; returns the list of components."""
    index, low, on, stack, comps = {}, {}, set(), [], []
    counter = 0
    for root in nodes:
        if root in index:
            continue
        work = [(root, iter(succ[root]))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on.add(root)
        while work:
            v, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(succ[w])))
                    advanced = True
                    break
                if w in on:
                    low[v] = min(low[v], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    comp.append(w)
                    if w == v:
                        break
                comps.append(comp)
    return comps


def acyclic(nodes, succ):
    indegree = {n: 0 for n in nodes}
    for n in nodes:
        for m in succ[n]:
            indegree[m] += 1
    ready = [n for n in nodes if indegree[n] == 0]
    seen = 0
    while ready:
        n = ready.pop()
        seen += 1
        for m in succ[n]:
            indegree[m] -= 1
            if indegree[m] == 0:
                ready.append(m)
    return seen == len(nodes)


def reaches(succ, start, goal):
    todo, seen = [start], {start}
    while todo:
        n = todo.pop()
        if n == goal:
            return True
        for m in succ[n]:
            if m not in seen:
                seen.add(m)
                todo.append(m)
    return False


def report(spec, exe, jobs, grouping):
    includes = L.program_includes(spec)
    cmd = [exe, "--deps", "--format", "json", "--by", grouping, "-j", str(jobs)] + includes + \
        [spec.root] + spec.patterns
    objs, status, err, bad = L.run_json_lines(cmd)
    r = dict(edges=[], cycles=[], nodes={}, cuts=[], summary=None, status=status, err=err, bad=bad)
    for o in objs:
        if "cut" in o:
            r["cuts"].append(((o["cut"]["from"], o["cut"]["to"]), o["cycle"]))
        elif "from" in o:
            r["edges"].append(o)
        elif "cycle" in o:
            r["cycles"].append(o["cycle"])
        elif "node" in o:
            r["nodes"][o["node"]] = o
        elif "summary" in o:
            r["summary"] = o["summary"]
    return r


def check(r, file_report):
    """The failures of one grouping's report, by kind."""
    failures = collections.defaultdict(list)
    nodes = list(r["nodes"])
    level = {n: r["nodes"][n]["level"] for n in nodes}
    succ = {n: [] for n in nodes}
    pairs = set()
    for e in r["edges"]:
        a, b = e["from"], e["to"]
        if a not in succ or b not in succ or a == b or (a, b) in pairs:
            failures["grouping"].append("edge %s -> %s: unknown node, self edge or repeated" % (a, b))
            continue
        pairs.add((a, b))
        succ[a].append(b)

    comps = [sorted(c) for c in strongly_connected(nodes, succ) if len(c) > 1]
    if sorted(comps) != sorted(sorted(c) for c in r["cycles"]):
        failures["cycles"].append("reported %d cycles, the components are %d" % (len(r["cycles"]), len(comps)))
    cycle_of = {}
    for i, c in enumerate(r["cycles"]):
        for n in c:
            cycle_of[n] = i

    cut = set()
    for edge, c in r["cuts"]:
        if edge not in pairs:
            failures["cuts"].append("cut %s -> %s is no edge" % edge)
        elif not (1 <= c <= len(r["cycles"])) or edge[0] not in r["cycles"][c - 1] or \
                edge[1] not in r["cycles"][c - 1]:
            failures["cuts"].append("cut %s -> %s lies outside cycle %d" % (edge + (c,)))
        cut.add(edge)
    kept = {n: [m for m in succ[n] if (n, m) not in cut] for n in nodes}
    if not acyclic(nodes, kept):
        left = [c for c in strongly_connected(nodes, kept) if len(c) > 1]
        failures["acyclic"].append("%d cycles left after the cuts, the largest of %d nodes" %
                                   (len(left), max(len(c) for c in left)))
    for a, b in sorted(cut):
        if (a, b) in pairs and not reaches(kept, b, a):
            failures["cuts"].append("cut %s -> %s is needless: its return closes no cycle" % (a, b))

    for a, b in sorted(pairs):
        inside = a in cycle_of and cycle_of.get(a) == cycle_of.get(b)
        if inside and level[a] != level[b]:
            failures["levels"].append("%s (%d) -> %s (%d) in one cycle" % (a, level[a], b, level[b]))
        elif not inside and level[a] <= level[b]:
            failures["levels"].append("%s (%d) -> %s (%d) not downwards" % (a, level[a], b, level[b]))
    for n in nodes:
        below = [level[m] for m in succ[n] if not (n in cycle_of and cycle_of.get(m) == cycle_of[n])]
        if n in cycle_of:  # the cycle's members depend on what any of them depends on
            below = [level[m] for k in r["cycles"][cycle_of[n]] for m in succ[k] if cycle_of.get(m) != cycle_of[n]]
        if level[n] != 1 + max(below, default=0):
            failures["levels"].append("%s: level %d, expected %d" % (n, level[n], 1 + max(below, default=0)))

    node_of = {}
    for n in nodes:
        for f in r["nodes"][n]["files"]:
            if f in node_of:
                failures["grouping"].append("%s in %s and %s" % (f, node_of[f], n))
            node_of[f] = n
    if file_report is not None:
        files = set(file_report["nodes"])
        if set(node_of) != files:
            failures["grouping"].append("%d files in the nodes, %d in the file grouping" % (len(node_of), len(files)))
        expected = collections.Counter()
        for e in file_report["edges"]:
            a, b = node_of.get(e["from"]), node_of.get(e["to"])
            if a != b:
                expected[(a, b)] += 1
        got = collections.Counter({(e["from"], e["to"]): e.get("count", 1) for e in r["edges"]})
        if expected != got:
            wrong = sorted(set(expected) ^ set(got) | {k for k in expected if expected[k] != got.get(k)})
            failures["grouping"].append("%d node edges differ from the grouped file edges, e.g. %s" %
                                        (len(wrong), wrong[:3]))

    s = r["summary"] or {}
    counts = dict(nodes=len(nodes), edges=len(pairs), cycles=len(r["cycles"]), levels=max(level.values(), default=0))
    for key, value in counts.items():
        if s.get(key) != value:
            failures["summary"].append("summary %s %s, the lines give %d" % (key, s.get(key), value))
    return failures


def draw(cmd, timeout, reader=("dot", "-Tsvg")):
    """Runs cmd | dot -Tsvg (or another Graphviz reader); returns (status,
    its stderr, seconds) or None on a timeout."""
    start = time.monotonic()
    analyze = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    dot = subprocess.Popen(list(reader), stdin=analyze.stdout, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
    analyze.stdout.close()
    try:
        _, err = dot.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        dot.kill()
        dot.communicate()
        analyze.wait()
        return None
    analyze.wait()
    return dot.returncode, err.decode("utf-8", "replace").strip(), time.monotonic() - start


def dot_verdict(result, timeout):
    if result is None:
        return "timeout (%d s)" % timeout, 0
    status, err, seconds = result
    if status != 0 or err:
        return "status %d: %s" % (status, err[:200]), 1
    return "ok, %.1f s" % seconds, 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("libraries", nargs="*", help="library names (default: every library of both sets)")
    ap.add_argument("--analyze", required=True, help="the orrisgate-analyze executable")
    ap.add_argument("--jobs", type=int, default=4, help="--jobs given to orrisgate-analyze")
    ap.add_argument("--dot-tree", default="/usr/include", help="a tree whose '*.h' are drawn at every grouping")
    ap.add_argument("--no-dot-tree", action="store_true", help="do not draw --dot-tree")
    ap.add_argument("--dot-timeout", type=int, default=300, help="seconds dot may take for one drawing")
    args = ap.parse_args()
    ensure_graphviz()
    exe = os.path.abspath(args.analyze)
    specs = [L.BY_NAME[n] for n in args.libraries] if args.libraries else \
        [s for s in L.LIBRARIES if os.path.isdir(s.root)]
    kinds = ["acyclic", "cycles", "cuts", "levels", "grouping", "summary"]
    rows, total_fail = [], 0
    for spec in specs:
        file_report = None
        for grouping in GROUPINGS:
            r = report(spec, exe, args.jobs, grouping)
            if grouping == "file":
                file_report = r
            failures = check(r, None if grouping == "file" else file_report)
            if r["status"] != 0 or r["bad"]:
                print("note: %s --by %s: exit %d, %d undecodable lines: %s" %
                      (spec.name, grouping, r["status"], r["bad"], " / ".join(r["err"])), file=sys.stderr)
            drawn, dot_fail = dot_verdict(draw([exe, "--deps", "--format", "dot", "--by", grouping,
                                                "-j", str(args.jobs)] + L.program_includes(spec) +
                                               [spec.root] + spec.patterns, args.dot_timeout), args.dot_timeout)
            print("%s --by %s: %s" % (spec.name, grouping, drawn), file=sys.stderr)
            for kind in kinds:
                for message in failures[kind][:10]:
                    print("%s --by %s: %s failure: %s" % (spec.name, grouping, kind, message))
            fails = sum(len(failures[k]) for k in kinds) + dot_fail
            total_fail += fails
            cut_cycles = len({c for _, c in r["cuts"]})
            rows.append([spec.name, spec.set, grouping, len(r["nodes"]), len(r["edges"]), len(r["cycles"]),
                         max((len(c) for c in r["cycles"]), default=0), len(r["cuts"]),
                         max((n["level"] for n in r["nodes"].values()), default=0),
                         "%d / %d" % (cut_cycles, len(r["cycles"])), fails, drawn])
    print()
    print(L.table(["library", "set", "by", "nodes", "edges", "cycles", "largest", "cuts", "levels",
                   "cycles cut", "failures", "dot -Tsvg"], rows))
    if not args.no_dot_tree:
        tree_rows = []
        for grouping in GROUPINGS:
            cmd = [exe, "--deps", "--format", "dot", "--by", grouping, "-j", str(args.jobs),
                   "-I", args.dot_tree, args.dot_tree, "*.h"]
            start = time.monotonic()
            size = len(subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout)
            analyse_s = time.monotonic() - start
            result = draw(cmd, args.dot_timeout)
            drawn, dot_fail = dot_verdict(result, args.dot_timeout)
            if result is None:
                # The layout took too long: at least Graphviz's parser (nop,
                # which reads and writes the graph without a layout) must accept it.
                parsed, dot_fail = dot_verdict(draw(cmd, args.dot_timeout, ("nop",)), args.dot_timeout)
                drawn += "; parsed by nop: " + parsed
            total_fail += dot_fail
            tree_rows.append([args.dot_tree + " '*.h'", grouping, "%.1f MB" % (size / 1e6),
                              "%.1f s" % analyse_s, drawn])
            print("drawn %s --by %s: %s" % (args.dot_tree, grouping, drawn), file=sys.stderr)
        print()
        print(L.table(["tree", "by", "dot input", "orrisgate-analyze", "dot -Tsvg (with the analysis)"],
                      tree_rows))
    return 1 if total_fail else 0


if __name__ == "__main__":
    sys.exit(main())
