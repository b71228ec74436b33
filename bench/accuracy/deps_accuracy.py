#!/usr/bin/python3
"""Accuracy of `orrisgate-analyze --deps` against the compiler's file
dependencies, per library.

The compiler's edges (see clangview.py): A -> B when a type or template
reference written in file A (function bodies included), or a class
specialisation written in A (through its primary template), lands in another
file B of the library: at the definition that A's translation unit holds, or
at the referenced declaration when the unit holds none (a *declared-only*
edge; those are counted in a column of their own). Cycles in the
program's output are ignored. For the program, and for scale for two naive
baselines that use the compiler's own type table:

  names            every identifier in A's code that names a type defined in
                   another file B gives A -> B (no scope or include rule)
  names, included  the same, B restricted to the files A includes, directly
                   or through other files of the library

  recall    = compiler edges found / compiler edges
  precision = reported edges that are compiler edges / reported edges

A reference is resolved in A's own translation unit (or, for a header with
errors alone, a clean unit that includes it). Files left out of the
compiler's view (see clangview.py) are left out of every side.

Usage:

  deps_accuracy.py --analyze build-accuracy/Analyze/orrisgate-analyze \\
      [--misses N] [LIBRARY|ROOT ...]
"""

import argparse
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import libraries as L  # noqa: E402


def ours_deps(exe, lib, jobs, excluded):
    cmd = [exe, "--deps", "--format", "json", "-j", str(jobs)] + L.program_includes(lib)
    cmd += [lib.root] + lib.patterns
    objs, status, err, bad = L.run_json_lines(cmd)
    edges = {}
    for o in objs:
        # The report's other lines (cycles, levels, cuts, the summary) are no edges.
        if any(key in o for key in ("cycle", "node", "cut", "summary", "violation")):
            continue
        try:
            a, b = o["from"], o["to"]
        except (KeyError, TypeError):
            bad += 1
            continue
        a = a if os.path.isabs(a) else os.path.join(lib.root, a)
        b = b if os.path.isabs(b) else os.path.join(lib.root, b)
        if a in excluded or b in excluded:
            continue
        edges.setdefault((a, b), set()).update(o.get("types", []))
    return edges, status, err, bad


def include_reach(view):
    """For each file, the library files it includes, directly or not."""
    reach = {}
    for a in view.idents:
        seen, todo = set(), [a]
        while todo:
            x = todo.pop()
            for y in view.includes.get(x, ()):
                if y not in seen:
                    seen.add(y)
                    todo.append(y)
        reach[a] = seen
    return reach


def baselines(view):
    """The two naive edge sets, from the compiler's type table."""
    definers = collections.defaultdict(set)
    for (f, line, name) in view.defs:
        definers[name].add(f)
    reach = include_reach(view)
    names, included = {}, {}
    for a, idents in view.idents.items():
        if a in view.excluded:
            continue
        for ident in idents:
            for b in definers.get(ident, ()):
                if b == a or b in view.excluded:
                    continue
                names.setdefault((a, b), set()).add(ident)
                if b in reach[a]:
                    included.setdefault((a, b), set()).add(ident)
    return names, included


def score(compiler, reported):
    c, r = set(compiler), set(reported)
    return {"found": c & r, "missed": c - r, "false": r - c, "compiler": c, "reported": r}


def row(lib, tool, s):
    return [lib, tool, len(s["reported"]), L.pct(len(s["found"]), len(s["compiler"])),
            L.pct(len(s["found"]), len(s["reported"]))]


def _short(q):
    return q.rsplit("::", 1)[-1]


def print_misses(lib, tool, view, s, reported, n):
    rel = lib.rel
    print("\n#### %s, %s: %d compiler edges missed, %d false edges\n"
          % (lib.name, tool, len(s["missed"]), len(s["false"])))
    # Which files the program and the compiler send each (file, type name) to.
    ours_to = collections.defaultdict(set)
    for (a, b), types in reported.items():
        for q in types:
            ours_to[(a, _short(q))].add(b)
    comp_to = collections.defaultdict(set)
    for (a, b), types in view.edges.items():
        for q in types:
            comp_to[(a, _short(q))].add(b)
    if s["missed"]:
        elsewhere = 0
        lines = []
        for (a, b) in L.spread(s["missed"], n):
            types = view.edges[(a, b)]
            q, line = sorted(types.items())[0]
            other = sorted(ours_to.get((a, _short(q)), set()) - {b})
            hint = "; %s sends `%s` to %s" % (tool, _short(q), ", ".join("`%s`" % rel(x) for x in other[:3])) if other else ""
            lines.append("- miss `%s` -> `%s`: `%s` at line %d%s%s" % (
                rel(a), rel(b), q, line,
                " (+%d more types)" % (len(types) - 1) if len(types) > 1 else "", hint))
        for (a, b) in s["missed"]:
            if any(ours_to.get((a, _short(q)), set()) - {b} for q in view.edges[(a, b)]):
                elsewhere += 1
        reach = include_reach(view)
        outside = sum(1 for (a, b) in s["missed"] if b not in reach.get(a, ()))
        print("Missed: %d of them have a type that %s resolves to another file; %d go to a "
              "file that A does not include, even indirectly (A relies on what its includer "
              "included before it)" % (elsewhere, tool, outside))
        print("\n".join(lines))
    if s["false"]:
        wrong_file = no_ref = 0
        lines = []
        for (a, b) in sorted(s["false"]):
            types = reported[(a, b)]
            comp = set()
            for q in types:
                comp |= comp_to.get((a, _short(q)), set())
            if comp:
                wrong_file += 1
            else:
                no_ref += 1
        for (a, b) in L.spread(s["false"], n):
            types = sorted(reported[(a, b)])
            comp = set()
            for q in types:
                comp |= comp_to.get((a, _short(q)), set())
            if comp:
                hint = "compiler sends it to " + ", ".join("`%s`" % rel(x) for x in sorted(comp)[:3])
            else:
                hint = "compiler: no type reference by that name from this file"
            lines.append("- false `%s` -> `%s`: %s (%s)" % (
                rel(a), rel(b), ", ".join("`%s`" % t for t in types[:4]) or "(no type given)", hint))
        print("False: %d where the compiler resolves the name to another file, %d where it has "
              "no type reference by that name" % (wrong_file, no_ref))
        print("\n".join(lines))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    L.add_arguments(ap)
    ap.add_argument("--no-baselines", action="store_true", help="skip the naive baselines")
    args = ap.parse_args()
    exe = L.analyzer(args)
    rows, compiler_rows, details = [], [], []
    for lib in L.selected(args):
        if not lib.files:
            print("note: %s: no files under %s" % (lib.name, lib.root), file=sys.stderr)
            continue
        view = L.compiler_view(lib, args)
        refs = sum(len(t) for t in view.edges.values())
        compiler_rows.append([lib.name, lib.version(), len(lib.files), view.left_out_cell(),
                              len(view.edges), refs,
                              len(view.declared_only), "; ".join(view.parse_report())])
        tools = []
        if exe:
            edges, status, err, bad = ours_deps(exe, lib, args.jobs, view.excluded)
            note = "" if status == 0 and not bad else " (exit %d%s)" % (
                status, ", %d undecodable lines" % bad if bad else "")
            if status != 0:
                print("note: %s --deps on %s: exit %d: %s" % (
                    os.path.basename(exe), lib.name, status, " / ".join(err)), file=sys.stderr)
            tools.append(("ours" + note, edges))
        if not args.no_baselines:
            names, included = baselines(view)
            tools.append(("names only", names))
            tools.append(("names, included files", included))
        for tool, edges in tools:
            s = score(view.edges, edges)
            rows.append(row(lib.name, tool, s))
            if tool.startswith("ours"):
                details.append((lib, tool, view, s, edges))
    which = L.set_name(args)
    print("### Compiler's file dependencies (libclang 14, C++17), %s\n" % which)
    print(L.table(["library", "version", "files", L.LEFT_OUT, "edges", "(edge, type) pairs",
                   "of them declared-only edges", "translation units"], compiler_rows))
    print("\n### Dependencies: ours and the naive baselines against the compiler, %s\n" % which)
    print(L.table(["library", "tool", "edges", "recall", "precision"], rows))
    if args.misses > 0:
        for lib, tool, view, s, edges in details:
            print_misses(lib, tool, view, s, edges, args.misses)


if __name__ == "__main__":
    main()
