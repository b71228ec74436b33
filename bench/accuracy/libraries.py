"""The libraries measured, the tools run on them, and the table output."""

import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
DEFAULT_CACHE = os.path.join(REPO, "build-accuracy", "accuracy-cache")

GTEST = "/usr/src/googletest/googletest/include"
GMOCK = "/usr/src/googletest/googlemock/include"
QT = "/usr/include/x86_64-linux-gnu/qt5"

# Column of the files left out of the compiler's view (clangview.View).
LEFT_OUT = "files left out: fatal error in own parse / no clean unit entered"

TUNING = "tuning set"
HELD_OUT = "held-out set"


class Spec:
    """One library: the folder measured, the file patterns (every kind of
    header it has), the include folders its headers need, the extra compiler
    arguments they need to parse (beside -x c++ -std=c++17), the Debian
    package, and the set it belongs to."""

    def __init__(self, name, root, patterns, includes, package, set_, args=()):
        self.name, self.root, self.patterns = name, root, patterns
        self.includes, self.package, self.set, self.args = includes, package, set_, list(args)


# The developers tune the analyser against the tuning set only; the held-out
# set is measured to report how it does on code nobody tuned it for.
LIBRARIES = [
    Spec("googletest", GTEST, ["*.h"], [GTEST], "googletest", TUNING),
    Spec("googlemock", GMOCK, ["*.h"], [GMOCK, GTEST], "googletest", TUNING),
    Spec("libstdc++", "/usr/include/c++/12", ["*"], [], "libstdc++-12-dev", TUNING),
    Spec("fmt", "/usr/include/fmt", ["*.h"], [], "libfmt-dev", TUNING),
    Spec("nlohmann-json", "/usr/include/nlohmann", ["*.hpp"], [], "nlohmann-json3-dev", TUNING),
    # spdlog/fmt/*.h include the bundled copy of fmt, which Debian leaves out,
    # unless told that the external one is used (as Debian's spdlog.pc does).
    Spec("spdlog", "/usr/include/spdlog", ["*.h"], [], "libspdlog-dev", TUNING,
         ["-DSPDLOG_FMT_EXTERNAL"]),
    Spec("eigen", "/usr/include/eigen3/Eigen", ["*"], ["/usr/include/eigen3"], "libeigen3-dev",
         TUNING),
    Spec("protobuf", "/usr/include/google/protobuf", ["*.h", "*.inc"], [], "libprotobuf-dev",
         TUNING),
    # Qt's headers refuse to compile without position-independent code.
    Spec("qtcore", QT + "/QtCore", ["*.h", "Q*"], [QT, QT + "/QtCore"], "qtbase5-dev", TUNING,
         ["-fPIC"]),
    Spec("glm", "/usr/include/glm", ["*.hpp", "*.inl", "*.h"], [], "libglm-dev", TUNING),
    Spec("rapidjson", "/usr/include/rapidjson", ["*.h"], [], "rapidjson-dev", TUNING),
    Spec("libxml2", "/usr/include/libxml2/libxml", ["*.h"], ["/usr/include/libxml2"],
         "libxml2-dev", TUNING),
    Spec("boost-smart_ptr", "/usr/include/boost/smart_ptr", ["*.hpp"], [], "libboost1.74-dev",
         TUNING),
    Spec("poco-util", "/usr/include/Poco/Util", ["*.h"], [], "libpoco-dev", TUNING),
    Spec("poco-net", "/usr/include/Poco/Net", ["*.h"], [], "libpoco-dev", HELD_OUT),
    Spec("icu", "/usr/include/unicode", ["*.h"], [], "libicu-dev", HELD_OUT),
    Spec("asio", "/usr/include/asio", ["*.hpp", "*.ipp"], [], "libasio-dev", HELD_OUT),
    # xerces-c-util and msgpack were held out until their figures at that
    # point were reported, and joined the tuning set on 2027-01-05.
    Spec("xerces-c-util", "/usr/include/xercesc/util", ["*.hpp", "*.c"], [], "libxerces-c-dev",
         TUNING),
    Spec("msgpack", "/usr/include/msgpack", ["*.hpp"], [], "libmsgpack-cxx-dev",
         TUNING),
    # tbb was held out until its figures at that point were reported, and
    # joined the tuning set on 2027-01-05.
    Spec("tbb", "/usr/include/oneapi/tbb", ["*.h"], [], "libtbb-dev", TUNING),
    # Held out from 2027-01-05 on, when part of the first held-out set joined
    # the tuning set: never looked at beyond their tables.
    Spec("absl", "/usr/include/absl", ["*.h", "*.inc"], ["/usr/include"], "libabsl-dev",
         HELD_OUT),
    Spec("imath", "/usr/include/Imath", ["*.h"], ["/usr/include/Imath"], "libimath-dev",
         HELD_OUT),
    Spec("yaml-cpp", "/usr/include/yaml-cpp", ["*.h"], ["/usr/include"], "libyaml-cpp-dev",
         HELD_OUT),
    # crypto++ and glibmm were held out until their figures at that point
    # were reported, and joined the tuning set on 2027-01-05.
    Spec("crypto++", "/usr/include/crypto++", ["*.h"], [], "libcrypto++-dev", TUNING),
    # Its configuration header and those of the libraries it stands on sit
    # in their own folders, as its pkg-config file gives them.
    Spec("glibmm", "/usr/include/glibmm-2.4", ["*.h"],
         ["/usr/include/glibmm-2.4", "/usr/lib/x86_64-linux-gnu/glibmm-2.4/include",
          "/usr/include/glib-2.0", "/usr/lib/x86_64-linux-gnu/glib-2.0/include",
          "/usr/include/sigc++-2.0", "/usr/lib/x86_64-linux-gnu/sigc++-2.0/include"],
         "libglibmm-2.4-dev", TUNING),
]
BY_NAME = {s.name: s for s in LIBRARIES}


class Library:
    def __init__(self, name, root, patterns, includes, package=None, set_=TUNING, args=()):
        self.name = name
        self.root = os.path.abspath(root)
        self.patterns = patterns
        self.includes = includes
        self.package = package
        self.set = set_
        self.args = list(args)
        import clangview  # the compiler's binding, only where its view is wanted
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
                    help="library names of the set measured (tuning set: %s; held-out set: %s) "
                         "or ROOT folders; default: every library of the set whose root exists"
                    % (", ".join(s.name for s in LIBRARIES if s.set == TUNING),
                       ", ".join(s.name for s in LIBRARIES if s.set == HELD_OUT)))
    ap.add_argument("--held-out", action="store_true",
                    help="measure the held-out set instead of the tuning set (its tables only; "
                         "no --misses)")
    ap.add_argument("--analyze", help="the orrisgate-analyze executable; without it only "
                                      "the compiler's and ctags' figures are given")
    ap.add_argument("--pattern", action="append", default=[],
                    help="file pattern for ROOT folders given (default *.h *.hpp)")
    ap.add_argument("--misses", type=int, default=0, metavar="N",
                    help="print up to N examples of each kind of miss and false report "
                         "(tuning set only)")
    ap.add_argument("--procs", type=int, default=6, help="parsing processes (default 6)")
    ap.add_argument("--jobs", type=int, default=6, help="--jobs given to orrisgate-analyze")
    ap.add_argument("--cache", default=DEFAULT_CACHE, help="cache folder of the compiler's view")
    ap.add_argument("--no-ctags", action="store_true", help="do not run ctags")


def set_name(args):
    return HELD_OUT if args.held_out else TUNING


def selected(args):
    """The libraries of the set measured. The held-out set's misses are not
    shown, so that nobody tunes against it, and a library of one set is not
    measured as part of the other."""
    which = set_name(args)
    if args.held_out and args.misses:
        sys.exit("--misses is not given for the held-out set: its figures are only reported")
    names = args.libraries or [s.name for s in LIBRARIES
                               if s.set == which and os.path.isdir(s.root)]
    libs = []
    for n in names:
        spec = BY_NAME.get(n)
        if spec is not None:
            if spec.set != which:
                sys.exit("%s belongs to the %s%s" % (n, spec.set,
                                                     " (use --held-out)" if spec.set == HELD_OUT
                                                     else " (leave out --held-out)"))
            libs.append(Library(spec.name, spec.root, spec.patterns, spec.includes,
                                spec.package, spec.set, spec.args))
        elif os.path.isdir(n):
            root = os.path.abspath(n)
            libs.append(Library(os.path.basename(root.rstrip("/")) or root, root,
                                args.pattern or ["*.h", "*.hpp"], [root], None, which))
        else:
            sys.exit("unknown library or missing folder: %s" % n)
    return libs


# The folders GCC 12 searches for <...> on Debian for x86-64, in its order:
# the compiler's own view of a header includes what it finds there.
SYSTEM_INCLUDES = [
    "/usr/include/c++/12", "/usr/include/x86_64-linux-gnu/c++/12", "/usr/include/c++/12/backward",
    "/usr/lib/gcc/x86_64-linux-gnu/12/include", "/usr/local/include", "/usr/include/x86_64-linux-gnu",
    "/usr/include",
]


def program_includes(lib):
    """The -I folders the program gets, for --types and --deps alike: the
    library's root, its include folders, then the system's."""
    incs = []
    for d in [lib.root] + lib.includes + SYSTEM_INCLUDES:
        if d not in incs and os.path.isdir(d):
            incs.append(d)
    args = []
    for d in incs:
        args += ["-I", d]
    return args


def compiler_view(lib, args):
    import clangview
    return clangview.compute(lib.files, lib.includes, procs=args.procs,
                             cache_dir=args.cache, name=lib.name, extra_args=lib.args)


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
