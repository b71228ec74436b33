#!/usr/bin/python3
"""Checks the evidence that `orrisgate-analyze --deps` gives for each edge
against the files themselves, on the libraries of both sets.

For every edge A -> B of the JSON report:

  use lines   each line given for a type holds the type's unqualified name
              as an identifier, or an identifier that is a macro #defined
              in the library or in a header it includes (a use written by a
              macro's replacement, or by an argument of an invocation that
              spans lines, is reported on the invocation's first line); the
              lines are sorted and unique, and the uses name exactly the
              edge's types
  via         the line is an #include (or #include_next) of A whose target,
              searched as the program searches it (quoted: beside A, the
              root, the -I folders; angled: the -I folders, the root; the
              first file that exists wins), is the chain's second file; the
              chain starts at A and ends at B

Prints, per library, the counts and the first 10 failures of each kind. The
compiler's view is not needed: nothing here depends on it.

Usage:

  evidence_check.py --analyze build-rel/Analyze/orrisgate-analyze [--jobs N] [LIBRARY ...]
"""

import argparse
import fnmatch
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import libraries as L  # noqa: E402

DEFINE = re.compile(rb"^[ \t]*#[ \t]*define[ \t]+([A-Za-z_]\w*)", re.M)
INCLUDE = re.compile(r'^[ \t]*#[ \t]*(include|include_next)[ \t]*([<"])([^>"]+)[>"]')
IDENT = re.compile(r"[A-Za-z_]\w*")


def tree_files(root, patterns):
    for dirpath, dirnames, filenames in os.walk(root, followlinks=False):
        dirnames.sort()
        for name in sorted(filenames):
            path = os.path.join(dirpath, name)
            if not os.path.islink(path) and os.path.isfile(path) and \
                    any(fnmatch.fnmatchcase(name, p) for p in patterns):
                yield path


def unit_macros(spec, dirs):
    """The macros #defined in the library's files and in every file they
    include, directly or not (searched as the program searches), so that a
    macro of a header outside the root (a configuration header) counts."""
    names, seen = set(), set()
    todo = list(tree_files(spec.root, spec.patterns))
    seen.update(todo)
    while todo:
        path = todo.pop()
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            continue
        names.update(m.decode("latin-1") for m in DEFINE.findall(data))
        for line in data.decode("latin-1").split("\n"):
            m = INCLUDE.match(line)
            if m:
                target, _ = include_target(path, m.group(2) == "<", m.group(3), spec.root, dirs)
                if target and target not in seen:
                    seen.add(target)
                    todo.append(target)
    return names


class Lines:
    def __init__(self):
        self.cache = {}

    def get(self, path, line):
        if path not in self.cache:
            with open(path, "rb") as f:
                self.cache[path] = f.read().decode("latin-1").split("\n")
        lines = self.cache[path]
        return lines[line - 1] if 1 <= line <= len(lines) else None


def include_target(includer, angled, name, root, dirs):
    """The first existing candidate, as the program searches."""
    folders = ([os.path.dirname(includer), root] if not angled else []) + dirs + ([root] if angled else [])
    for folder in folders:
        candidate = os.path.normpath(os.path.join(folder, name))
        if os.path.exists(candidate):
            return candidate, folders
    return None, folders


def check(spec, exe, jobs):
    includes = L.program_includes(spec)
    dirs = [includes[i + 1] for i in range(0, len(includes), 2)]
    cmd = [exe, "--deps", "--format", "json", "-j", str(jobs)] + includes + [spec.root] + spec.patterns
    objs, status, err, bad = L.run_json_lines(cmd)
    macros = unit_macros(spec, dirs)
    text = Lines()
    counts = dict(edges=0, lines=0, line_fail=0, by_macro=0, vias=0, via_fail=0, no_via=0, shape_fail=0)
    failures = {"use": [], "via": [], "shape": []}

    def fail(kind, message):
        counts[{"use": "line_fail", "via": "via_fail", "shape": "shape_fail"}[kind]] += 1
        if len(failures[kind]) < 10:
            failures[kind].append(message)

    for o in objs:
        if "from" not in o:
            continue
        counts["edges"] += 1
        a, b = o["from"], o["to"]
        uses = o.get("uses", [])
        if [u["type"] for u in uses] != o["types"]:
            fail("shape", "%s -> %s: uses %s, types %s" % (a, b, [u["type"] for u in uses], o["types"]))
        for use in uses:
            lines = use["lines"]
            if not lines or lines != sorted(set(lines)):
                fail("shape", "%s -> %s: %s lines %s" % (a, b, use["type"], lines))
            name = use["type"].rsplit("::", 1)[-1]
            pattern = re.compile(r"(?<![\w$])" + re.escape(name) + r"(?![\w$])")
            for line in lines:
                counts["lines"] += 1
                held = text.get(a, line)
                if held is None:
                    fail("use", "%s:%d: past the end (%s)" % (a, line, use["type"]))
                elif pattern.search(held):
                    pass
                elif any(w in macros for w in IDENT.findall(held)):
                    counts["by_macro"] += 1
                else:
                    fail("use", "%s:%d: no %s: %s" % (a, line, name, held.strip()[:100]))
        via = o.get("via")
        if via is None:
            counts["no_via"] += 1
            continue
        counts["vias"] += 1
        chain = via["chain"]
        if len(chain) < 2 or chain[0] != a or chain[-1] != b:
            fail("via", "%s -> %s: chain %s" % (a, b, chain))
            continue
        held = text.get(a, via["line"])
        m = INCLUDE.match(held or "")
        if not m:
            fail("via", "%s:%d: not an #include: %s" % (a, via["line"], (held or "").strip()[:100]))
            continue
        target, folders = include_target(a, m.group(2) == "<", m.group(3), spec.root, dirs)
        if m.group(1) == "include_next":
            # The search goes on after the includer's own folder: any later candidate may be it.
            ok = any(os.path.normpath(os.path.join(f, m.group(3))) == chain[1] for f in folders)
        else:
            ok = target == chain[1]
        if not ok:
            fail("via", "%s:%d: %s leads to %s, not %s" % (a, via["line"], held.strip(), target, chain[1]))
    return counts, failures, status, err, bad


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("libraries", nargs="*", help="library names (default: every library of both sets)")
    ap.add_argument("--analyze", required=True, help="the orrisgate-analyze executable")
    ap.add_argument("--jobs", type=int, default=4, help="--jobs given to orrisgate-analyze")
    args = ap.parse_args()
    specs = [L.BY_NAME[n] for n in args.libraries] if args.libraries else \
        [s for s in L.LIBRARIES if os.path.isdir(s.root)]
    rows, total_fail = [], 0
    for spec in specs:
        counts, failures, status, err, bad = check(spec, os.path.abspath(args.analyze), args.jobs)
        rows.append([spec.name, spec.set, counts["edges"], counts["lines"], counts["by_macro"],
                     counts["line_fail"], counts["vias"], counts["no_via"], counts["via_fail"],
                     counts["shape_fail"]])
        total_fail += counts["line_fail"] + counts["via_fail"] + counts["shape_fail"]
        if status != 0 or bad:
            print("note: %s: exit %d, %d undecodable lines: %s" % (spec.name, status, bad, " / ".join(err)),
                  file=sys.stderr)
        for kind, messages in failures.items():
            for message in messages:
                print("%s: %s failure: %s" % (spec.name, kind, message))
    print()
    print(L.table(["library", "set", "edges", "use lines", "of them by a macro", "use failures",
                   "vias", "via null", "via failures", "shape failures"], rows))
    return 1 if total_fail else 0


if __name__ == "__main__":
    sys.exit(main())
