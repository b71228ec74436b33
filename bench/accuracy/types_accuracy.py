#!/usr/bin/python3
"""Accuracy of `orrisgate-analyze --types` (and of ctags, the tool to beat)
against the compiler's type definitions, per library.

The compiler's definitions come from libclang (see clangview.py) and are keyed
on (file, line, name). They split into written ones (the name's token is
spelled in the file at the reported place) and macro-made ones (the location
comes from a macro expansion). For each tool:

  recall     = written definitions reported / written definitions
  macro      = macro-made definitions reported / macro-made definitions
  precision  = reported entries that are compiler definitions / reported
               entries, leaving out the entries on lines that the compiler
               skipped (an inactive preprocessor branch) in every translation
               unit that counts for that file, and those in the files left
               out of the compiler's view (own parse stopped on a fatal
               error, or no translation unit without errors entered them:
               see clangview.py)
  qualified  = matched entries whose qualified name is one the compiler gives
               that definition / matched entries

Entries are deduplicated on (file, line, name) on both sides. A last row
per table pools the macro-made definitions over all libraries of the set.
Usage:

  types_accuracy.py --analyze build-accuracy/Analyze/orrisgate-analyze \\
      [--misses N] [LIBRARY|ROOT ...]
"""

import argparse
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import libraries as L  # noqa: E402


def ours_types(exe, lib, jobs):
    cmd = [exe, "--types", "--format", "json", "-j", str(jobs)] + L.program_includes(lib) + [lib.root] + lib.patterns
    objs, status, err, bad = L.run_json_lines(cmd)
    out = []
    for o in objs:
        try:
            out.append((o["file"], int(o["line"]), o["name"], o.get("qualified", o["name"]),
                        o.get("kind", "")))
        except (KeyError, TypeError, ValueError):
            bad += 1
    return out, status, err, bad


def score(view, reports):
    reported = {}
    excluded = 0
    for f, line, name, q, kind in reports:
        if f in view.excluded:
            excluded += 1
            continue
        reported.setdefault((f, line, name), (q, kind))
    written = {k for k, d in view.defs.items() if not d["macro"]}
    macro = {k for k, d in view.defs.items() if d["macro"]}
    keys = set(reported)
    matched = keys & (written | macro)
    false = keys - matched
    dead = {k for k in false if view.is_dead(k[0], k[1])}
    false -= dead
    qual_bad = {k for k in matched if reported[k][0] not in view.defs[k]["qualified"]}
    return {
        "reported": reported, "entries": len(reports), "keys": len(keys),
        "written": written, "macro": macro, "found_written": keys & written,
        "found_macro": keys & macro, "matched": matched, "false": false, "dead": dead,
        "missed": written - keys, "macro_missed": macro - keys, "qual_bad": qual_bad,
        "excluded": excluded,
    }


def row(lib, tool, s):
    counted = s["keys"] - len(s["dead"])
    return [lib, tool, len(s["reported"]),
            L.pct(len(s["found_written"]), len(s["written"])),
            L.pct(len(s["matched"]), counted),
            L.pct(len(s["matched"]) - len(s["qual_bad"]), len(s["matched"])),
            L.pct(len(s["found_macro"]), len(s["macro"])),
            "%d / %d" % (len(s["dead"]), s["excluded"])]


def print_misses(lib, tool, view, s, n):
    rel = lib.rel
    print("\n#### %s, %s: %d written definitions missed, %d false reports, "
          "%d qualified names that differ, %d reports in skipped branches left out\n"
          % (lib.name, tool, len(s["missed"]), len(s["false"]), len(s["qual_bad"]),
             len(s["dead"])))
    if s["missed"]:
        by_kind = collections.Counter(view.defs[k]["kind"] for k in s["missed"])
        print("Missed, by the compiler's kind: " + ", ".join("%s %d" % kv for kv in by_kind.most_common()))
        for k in L.spread(s["missed"], n):
            d = view.defs[k]
            print("- miss `%s:%d` %s `%s` (compiler: `%s`)" % (rel(k[0]), k[1], d["kind"], k[2], d["best"]))
    if s["macro_missed"]:
        by_kind = collections.Counter(view.defs[k]["kind"] for k in s["macro_missed"])
        print("Macro-made definitions missed (%d), by the compiler's kind: " % len(s["macro_missed"])
              + ", ".join("%s %d" % kv for kv in by_kind.most_common()))
        for k in L.spread(s["macro_missed"], n):
            d = view.defs[k]
            print("- macro-made miss `%s:%d` %s `%s` (compiler: `%s`)" % (rel(k[0]), k[1], d["kind"], k[2], d["best"]))
    if s["false"]:
        # Where the compiler has the same name in the same file, say so: a
        # wrong line is a different fault from an invented type.
        by_name = collections.defaultdict(list)
        for (f, line, name) in view.defs:
            by_name[(f, name)].append(line)
        by_kind = collections.Counter(s["reported"][k][1] for k in s["false"])
        print("False reports, by the reported kind: " + ", ".join("%s %d" % kv for kv in by_kind.most_common()))
        near = sum(1 for k in s["false"] if by_name.get((k[0], k[2])))
        print("(%d of them name a type the compiler defines elsewhere in the same file)" % near)
        by_line = collections.defaultdict(list)
        for (f, line, name), d in view.defs.items():
            by_line[(f, line)].append("%s`%s`" % ("macro-made " if d["macro"] else "", name))
        for k in L.spread(s["false"], n):
            q, kind = s["reported"][k]
            lines = sorted(by_name.get((k[0], k[2]), []), key=lambda x: abs(x - k[1]))[:3]
            hint = " (compiler: same name at line %s)" % ", ".join(map(str, lines)) if lines else ""
            if by_line.get((k[0], k[1])):
                hint += " (compiler, this line: %s)" % ", ".join(sorted(by_line[(k[0], k[1])]))
            print("- false `%s:%d` %s `%s` as `%s`%s" % (rel(k[0]), k[1], kind, k[2], q, hint))
    if s["qual_bad"]:
        print("Qualified names that differ:")
        for k in L.spread(s["qual_bad"], n):
            print("- `%s:%d` `%s`: compiler `%s`, %s `%s`"
                  % (rel(k[0]), k[1], k[2], view.defs[k]["best"], tool, s["reported"][k][0]))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    L.add_arguments(ap)
    args = ap.parse_args()
    exe = L.analyzer(args)
    header = ["library", "tool", "entries", "recall (written)", "precision",
              "qualified agree", "macro-made found",
              "left out: skipped branch / file left out"]
    rows, compiler_rows, details = [], [], []
    totals = collections.Counter()
    tool_totals = collections.OrderedDict()
    for lib in L.selected(args):
        if not lib.files:
            print("note: %s: no files under %s" % (lib.name, lib.root), file=sys.stderr)
            continue
        view = L.compiler_view(lib, args)
        nw = sum(1 for d in view.defs.values() if not d["macro"])
        nm = len(view.defs) - nw
        ambiguous = sum(1 for d in view.defs.values() if len(d["qualified"]) > 1)
        compiler_rows.append([lib.name, lib.version(), len(lib.files), view.left_out_cell(),
                              nw, nm,
                              L.pct(nm, nw + nm), view.dead_line_count(),
                              "; ".join(view.parse_report()), ambiguous])
        totals.update(files=len(lib.files), written=nw, macro=nm, dead=view.dead_line_count(),
                      ambiguous=ambiguous, fatal=len(view.fatal), unentered=len(view.unentered))
        tools = []
        if exe:
            reports, status, err, bad = ours_types(exe, lib, args.jobs)
            note = "" if status == 0 and not bad else " (exit %d%s)" % (
                status, ", %d undecodable lines" % bad if bad else "")
            if status not in (0, 1) or (err and status != 0):
                print("note: %s on %s: exit %d: %s" % (os.path.basename(exe), lib.name, status,
                                                       " / ".join(err)), file=sys.stderr)
            tools.append(("ours" + note, reports))
        if not args.no_ctags:
            reports, status, err = L.ctags_types(lib.files)
            tools.append(("ctags", reports))
        for tool, reports in tools:
            s = score(view, reports)
            rows.append(row(lib.name, tool, s))
            t = tool_totals.setdefault(tool.split(" (")[0], collections.Counter())
            t.update(found=len(s["found_macro"]), macro=len(s["macro"]))
            details.append((lib, tool, view, s))
    overall = "over all libraries of the set"
    if compiler_rows:
        compiler_rows.append([overall, "", totals["files"],
                              "%d / %d" % (totals["fatal"], totals["unentered"]),
                              totals["written"], totals["macro"],
                              L.pct(totals["macro"], totals["written"] + totals["macro"]),
                              totals["dead"], "", totals["ambiguous"]])
    for tool, t in tool_totals.items():
        rows.append([overall, tool, "", "", "", "", L.pct(t["found"], t["macro"]), ""])
    which = L.set_name(args)
    print("### Compiler's view (libclang 14, C++17), %s\n" % which)
    print(L.table(["library", "version", "files", L.LEFT_OUT, "written definitions", "macro-made",
                   "macro-made share", "skipped lines (every unit)", "translation units",
                   "definitions with 2+ qualified names"], compiler_rows))
    print("\n### Type definitions: ours and ctags against the compiler, %s\n" % which)
    print(L.table(header, rows))
    if args.misses > 0:
        for lib, tool, view, s in details:
            print_misses(lib, tool, view, s, args.misses)


if __name__ == "__main__":
    main()
