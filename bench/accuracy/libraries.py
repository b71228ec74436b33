"""The libraries measured, the tools run on them, and the table output."""

import json
import os
import subprocess
import sys

import clangview

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
DEFAULT_CACHE = os.path.join(REPO, "build-accuracy", "accuracy-cache")

GTEST = "/usr/src/googletest/googletest/include"
GMOCK = "/usr/src/googletest/googlemock/include"

# name: (root, patterns, extra include folders, Debian package)
LIBRARIES = {
    "googletest": (GTEST, ["*.h"], [GTEST], "googletest"),
    "googlemock": (GMOCK, ["*.h"], [GMOCK, GTEST], "googletest"),
    "libstdc++": ("/usr/include/c++/12", ["*"], [], "libstdc++-12-dev"),
    "fmt": ("/usr/include/fmt", ["*.h"], [], "libfmt-dev"),
    "nlohmann-json": ("/usr/include/nlohmann", ["*.hpp"], [], "nlohmann-json3-dev"),
    "spdlog": ("/usr/include/spdlog", ["*.h"], [], "libspdlog-dev"),
    "eigen": ("/usr/include/eigen3/Eigen", ["*"], ["/usr/include/eigen3"], "libeigen3-dev"),
}


class Library:
    def __init__(self, name, root, patterns, includes, package=None):
        self.name = name
        self.root = os.path.abspath(root)
        self.patterns = patterns
        self.includes = includes
        self.package = package
        self.files = clangview.library_files(self.root, patterns)

    def rel(self, path):
        return os.path.relpath(path, self.root) if path.startswith(self.root + "/") else path

    def version(self):
        if not self.package:
            return ""
        try:
            return subprocess.run(["dpkg-query", "-W", "-f=${Version}", self.package],
                                  capture_output=True, text=True).stdout.strip()
        except OSError:
            return ""


def add_arguments(ap):
    ap.add_argument("libraries", nargs="*",
                    help="library names (%s) or ROOT folders; default: all of the table "
                         "whose root exists" % ", ".join(LIBRARIES))
    ap.add_argument("--analyze", help="the orrisgate-analyze executable; without it only "
                                      "the compiler's and ctags' figures are given")
    ap.add_argument("--pattern", action="append", default=[],
                    help="file pattern for ROOT folders given (default *.h *.hpp)")
    ap.add_argument("--misses", type=int, default=0, metavar="N",
                    help="print up to N examples of each kind of miss and false report")
    ap.add_argument("--procs", type=int, default=6, help="parsing processes (default 6)")
    ap.add_argument("--jobs", type=int, default=6, help="--jobs given to orrisgate-analyze")
    ap.add_argument("--cache", default=DEFAULT_CACHE, help="cache folder of the compiler's view")
    ap.add_argument("--no-ctags", action="store_true", help="do not run ctags")


def selected(args):
    names = args.libraries or [n for n, v in LIBRARIES.items() if os.path.isdir(v[0])]
    libs = []
    for n in names:
        if n in LIBRARIES:
            root, pats, incs, pkg = LIBRARIES[n]
            libs.append(Library(n, root, pats, incs, pkg))
        elif os.path.isdir(n):
            root = os.path.abspath(n)
            libs.append(Library(os.path.basename(root.rstrip("/")) or root, root,
                                args.pattern or ["*.h", "*.hpp"], [root]))
        else:
            sys.exit("unknown library or missing folder: %s" % n)
    return libs


def compiler_view(lib, args):
    return clangview.compute(lib.files, lib.includes, procs=args.procs,
                             cache_dir=args.cache, name=lib.name)


def analyzer(args):
    """The program's path, or None (with a note) when it is not there."""
    if not args.analyze:
        return None
    if not (os.path.isfile(args.analyze) and os.access(args.analyze, os.X_OK)):
        print("note: %s is not there (yet): only the compiler's and ctags' figures"
              % args.analyze, file=sys.stderr)
        return None
    return os.path.abspath(args.analyze)


def run_json_lines(cmd, stdin=None):
    """Runs cmd, returns (objects, status, stderr tail, undecodable lines)."""
    p = subprocess.run(cmd, input=stdin, capture_output=True)
    objs, bad = [], 0
    for raw in p.stdout.splitlines():
        if not raw.strip():
            continue
        try:
            objs.append(json.loads(raw.decode("utf-8", "surrogateescape")))
        except ValueError:
            bad += 1
    err = p.stderr.decode("utf-8", "replace").strip().splitlines()
    return objs, p.returncode, err[-3:], bad


def ctags_types(files):
    cmd = ["ctags", "--output-format=json", "--language-force=C++", "--kinds-C++=cgstu",
           "--fields=+nKZ", "-f", "-", "-L", "-"]
    objs, status, err, bad = run_json_lines(cmd, stdin=("\n".join(files) + "\n").encode())
    out = []
    for o in objs:
        if o.get("_type") != "tag":
            continue
        scope = o.get("scope")
        q = scope + "::" + o["name"] if scope else o["name"]
        out.append((os.path.abspath(o["path"]), int(o.get("line", 0)), o["name"], q,
                    o.get("kind", "")))
    return out, status, err


def pct(a, b):
    return "%.1f%%" % (100.0 * a / b) if b else "n/a"


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join(" --- " for _ in header) + "|"]
    for r in rows:
        lines.append("| " + " | ".join(str(x) for x in r) + " |")
    return "\n".join(lines)


def spread(items, n):
    """Up to n items picked evenly through a sorted list (not just the first
    file's)."""
    items = sorted(items)
    if len(items) <= n:
        return items
    step = len(items) / float(n)
    return [items[int(i * step)] for i in range(n)]
