"""The compiler's view of a header library, through Debian's libclang.

Each header of the library is parsed as its own C++17 translation unit. From
every translation unit we keep, for the library's own files only:
  - the type definitions at namespace or class scope (class, struct, union
    with a body, class templates and their specialisations under the
    template's name, enums with a body, every typedef declarator, aliases and
    alias templates), with their qualified names and whether the name's token
    is written in the file at that place or comes from a macro expansion;
  - the preprocessor branches the compiler skipped, and how often each file
    was entered (a file lexed twice has two sets of skipped branches);
  - the direct #include edges between library files;
  - for the main file: every type and template reference that lands in
    another library file (at the definition the unit holds, or at the
    referenced declaration when it holds none), the primary template of each
    specialisation written there, and the identifiers written in its code
    (for the naive name-matching baselines).

Headers that do not compile on their own (internal headers meant to be
included by others) give error diagnostics. A file's definitions and skipped
branches come from the translation units without errors that entered it. A
file is left out of the measurement when its own parse stops on a fatal
error (an include file that is not there) or when no unit without errors
entered it. The references of a file whose own unit has errors are taken
from a unit without errors that includes it (a second, smaller round of
parsing).

The view is cached per library in a gzip'd JSON file keyed on the library's
file list with sizes and modification times, the parse arguments and this
module's version, so that re-running a measurement after changing the
program under test costs only the program's run.
"""

import ctypes
import fnmatch
import gzip
import hashlib
import json
import multiprocessing
import os
import re
import sys
import time

import clang.cindex as ci

VERSION = "15"
LIBCLANG = "/usr/lib/llvm-14/lib/libclang-14.so.1"
CLANG_RESOURCE_INCLUDE = "/usr/lib/llvm-14/lib/clang/14.0.6/include"

if os.path.exists(LIBCLANG) and not ci.Config.loaded:
    ci.Config.set_library_file(LIBCLANG)

# Cursor kinds by number: the binding raises on kinds it does not know, and
# a few statements in these headers have such kinds.
K = ci.CursorKind
CLASS_KINDS = {K.CLASS_DECL.value: "class", K.STRUCT_DECL.value: "struct",
               K.UNION_DECL.value: "union"}
TEMPLATE_KINDS = {K.CLASS_TEMPLATE.value, K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION.value}
SCOPE_KINDS = {K.NAMESPACE.value, K.LINKAGE_SPEC.value, K.UNEXPOSED_DECL.value}
RECORD_KINDS = set(CLASS_KINDS) | TEMPLATE_KINDS
ENUM = K.ENUM_DECL.value
NAMESPACE = K.NAMESPACE.value
TU_KIND = K.TRANSLATION_UNIT.value
ALIAS = K.TYPE_ALIAS_DECL.value
ALIAS_TEMPLATE = K.TYPE_ALIAS_TEMPLATE_DECL.value
TYPEDEF = K.TYPEDEF_DECL.value
TYPE_DEF_KINDS = RECORD_KINDS | {ENUM, TYPEDEF, ALIAS, ALIAS_TEMPLATE}
REF_KINDS = {K.TYPE_REF.value, K.TEMPLATE_REF.value}
# Cursors whose type (a function's: its result; a typedef's: what it names)
# is the type written at them: declarations, base specifiers, and the
# expressions that write a type (a constructor call, casts). A non-template
# type named there through a using-declaration ("using impl::Plain;" then
# "Plain p;") gets no TYPE_REF from libclang 14 (its using type has no
# cursor), though the compiler resolves the name to the type all the same.
TYPED_DECL_KINDS = {K.VAR_DECL.value, K.FIELD_DECL.value, K.PARM_DECL.value,
                    K.TEMPLATE_NON_TYPE_PARAMETER.value,
                    K.CXX_BASE_SPECIFIER.value, K.CALL_EXPR.value,
                    K.CSTYLE_CAST_EXPR.value, K.CXX_FUNCTIONAL_CAST_EXPR.value,
                    K.CXX_STATIC_CAST_EXPR.value, K.CXX_REINTERPRET_CAST_EXPR.value,
                    K.CXX_CONST_CAST_EXPR.value, K.CXX_DYNAMIC_CAST_EXPR.value}
RESULT_KINDS = {K.FUNCTION_DECL.value, K.CXX_METHOD.value, K.FUNCTION_TEMPLATE.value,
                K.CONVERSION_FUNCTION.value}
UNDERLYING_KINDS = {TYPEDEF, ALIAS}
_TK = ci.TypeKind
_POINTEE_TYPES = {_TK.POINTER, _TK.LVALUEREFERENCE, _TK.RVALUEREFERENCE}
_ARRAY_TYPES = {_TK.CONSTANTARRAY, _TK.INCOMPLETEARRAY}
SPECIALIZATION_KINDS = set(CLASS_KINDS) | {K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION.value}
INVALID_KINDS = {K.INVALID_FILE.value, K.NO_DECL_FOUND.value, K.NOT_IMPLEMENTED.value,
                 K.INVALID_CODE.value}
IDENT_CHAR = re.compile(rb"[A-Za-z0-9_$]")


class _RangeList(ctypes.Structure):
    _fields_ = [("count", ctypes.c_uint), ("ranges", ctypes.POINTER(ci.SourceRange))]


def _bind():
    lib = ci.conf.lib
    lib.clang_getAllSkippedRanges.argtypes = [ci.TranslationUnit]
    lib.clang_getAllSkippedRanges.restype = ctypes.POINTER(_RangeList)
    lib.clang_disposeSourceRangeList.argtypes = [ctypes.POINTER(_RangeList)]
    lib.clang_disposeSourceRangeList.restype = None
    lib.clang_Cursor_isInlineNamespace.argtypes = [ci.Cursor]
    lib.clang_Cursor_isInlineNamespace.restype = ctypes.c_uint
    lib.clang_getTemplateCursorKind.argtypes = [ci.Cursor]
    lib.clang_getTemplateCursorKind.restype = ctypes.c_uint
    lib.clang_getSpecializedCursorTemplate.argtypes = [ci.Cursor]
    lib.clang_getSpecializedCursorTemplate.restype = ci.Cursor
    return lib


# ---------------------------------------------------------------------------
# The library's files

def library_files(root, patterns):
    """Regular files under root whose name matches a pattern, symbolic links
    neither followed nor listed (as the program's finder does)."""
    root = os.path.abspath(root)
    found = []
    for dirpath, dirnames, filenames in os.walk(root, followlinks=False):
        dirnames.sort()
        for name in sorted(filenames):
            path = os.path.join(dirpath, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            if any(fnmatch.fnmatchcase(name, p) for p in patterns):
                found.append(path)
    return found


def parse_args(includes, extra=()):
    """The compiler's arguments: C++17, no limit on the number of errors (so
    that the only fatal errors are the real ones, such as a missing include
    file), the library's include folders and its own extra arguments (-D,
    -fPIC)."""
    args = ["-x", "c++", "-std=c++17", "-ferror-limit=0", "-I/usr/include"]
    for inc in includes:
        args.append("-I" + inc)
    args += list(extra)
    if os.path.isdir(CLANG_RESOURCE_INCLUDE):
        args += ["-isystem", CLANG_RESOURCE_INCLUDE]
    return args


# ---------------------------------------------------------------------------
# One translation unit (runs in the worker processes)

_W = {}


class _FileIndex:
    """Library file index of a file name as the compiler spells it: names
    found through the driver's search paths hold '..' and symbolic links
    (/usr/bin/../lib/gcc/...), so they are compared by their real path."""

    def __init__(self, files):
        self.real = {os.path.realpath(f): i for i, f in enumerate(files)}
        self.memo = {}
        for f, i in zip(files, range(len(files))):
            self.memo[f] = i

    def get(self, name, default=None):
        if name is None:
            return default
        try:
            return self.memo[name]
        except KeyError:
            i = self.memo[name] = self.real.get(os.path.realpath(name))
            return i

    def __contains__(self, name):
        return self.get(name) is not None

    def __getitem__(self, name):
        return self.get(name)


def _init_worker(files, args):
    _W["lib"] = _bind()
    _W["index"] = ci.Index.create()
    _W["files"] = _FileIndex(files)
    _W["args"] = args
    _W["text"] = {}


def _text(path):
    t = _W["text"].get(path)
    if t is None:
        with open(path, "rb") as fh:
            t = fh.read()
        _W["text"][path] = t
    return t


def _fname(cursor):
    f = cursor.location.file
    return f.name if f is not None else None


def _qualified(cursor):
    """Enclosing named namespaces and classes (semantic parents), joined with
    '::'; anonymous and inline namespaces, extern "C" blocks and unnamed
    classes add nothing."""
    parts = [cursor.spelling]
    p = cursor.semantic_parent
    while p is not None and p._kind_id != TU_KIND:
        pk = p._kind_id
        if pk == NAMESPACE:
            if p.spelling and not _W["lib"].clang_Cursor_isInlineNamespace(p):
                parts.append(p.spelling)
        elif pk in RECORD_KINDS or pk == ENUM:
            if _named(p.spelling):
                parts.append(p.spelling)
        p = p.semantic_parent
    return "::".join(reversed(parts))


def _named(spelling):
    return bool(spelling) and "(" not in spelling and " " not in spelling


def _kind_name(cursor):
    k = cursor._kind_id
    if k in CLASS_KINDS:
        return CLASS_KINDS[k]
    if k in TEMPLATE_KINDS:
        return CLASS_KINDS.get(_W["lib"].clang_getTemplateCursorKind(cursor), "class")
    if k == ENUM:
        return "enum"
    if k == TYPEDEF:
        return "typedef"
    return "alias"


def _macro_made(cursor, path):
    """True unless the name's token is spelled in the file where the cursor's
    (expansion) location points."""
    name = cursor.spelling.encode()
    off = cursor.location.offset
    t = _text(path)
    if t[off:off + len(name)] != name:
        return True
    end = off + len(name)
    return end < len(t) and IDENT_CHAR.match(t[end:end + 1]) is not None


def _specialized_template(cursor):
    """The primary template of a class specialisation, or None."""
    t = _W["lib"].clang_getSpecializedCursorTemplate(cursor)
    return None if t is None or t._kind_id in INVALID_KINDS else t


_WORD_OR_PUNCT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*|\S")


def _extent_words(cursor):
    """The words and punctuation of the file's text over the cursor's
    extent, when it starts and ends in one file."""
    start, end = cursor.extent.start, cursor.extent.end
    if start.file is None or end.file is None or start.file.name != end.file.name:
        return []
    try:
        with open(start.file.name, "rb") as fh:
            fh.seek(start.offset)
            text = fh.read(max(0, min(end.offset - start.offset, 4096)))
    except OSError:
        return []
    return _WORD_OR_PUNCT.findall(text.decode("latin-1"))


def _reads_as_instantiation(first):
    """Whether the first words of a declaration read `[extern] template`
    followed by anything but `<`; the words before a `template` among the
    first three are skipped, whatever they are (`extern`, a macro that
    writes it), since a specialisation always starts with `template <`."""
    if "template" in first[:3]:
        words = first[:first.index("template")]
        if all(w.replace("_", "a").isalnum() for w in words):
            first = first[len(words):]
    return first[:1] == ["template"] and first[1:2] != ["<"]


def _is_explicit_instantiation(cursor):
    """`template class X<int>;` and `extern template class X<int>;` instantiate
    a specialisation and define no type; `template <> class X<int> {}` does.
    The tokens of the declaration tell them apart. For a declaration made by
    a macro, libclang hands back the tokens of the macro's replacement, which
    read the same way. When the `extern` or an attribute is written by a
    macro (`LIB_EXTERN template class LIB_API X<int>;`), libclang's tokens
    may be empty or another line's; the file's text over the extent then
    reads the same. When every word before the class name comes from macros
    (`LIB_INSTANCE X<int>;`), neither reads `template`; the extent still
    tells: a definition's ends with the `}` of its body (or the macro that
    writes it), an instantiation's with the `>` of its template-id, and it
    holds no `{`."""
    if cursor._kind_id not in CLASS_KINDS or _specialized_template(cursor) is None:
        return False
    first = []
    for tok in cursor.get_tokens():
        first.append(tok.spelling)
        if len(first) == 4:
            break
    words = _extent_words(cursor)
    if _reads_as_instantiation(first) or _reads_as_instantiation(words[:4]):
        return True
    return bool(words) and words[-1] == ">" and "{" not in words


def _collect_defs(tu, files):
    """Type definitions at namespace or class scope in library files."""
    defs = []
    stack = list(tu.cursor.get_children())
    stack.reverse()
    while stack:
        c = stack.pop()
        k = c._kind_id
        if k in SCOPE_KINDS:
            stack.extend(reversed(list(c.get_children())))
            continue
        if k not in TYPE_DEF_KINDS:
            continue
        path = _fname(c)
        if path not in files:
            continue
        if k in RECORD_KINDS or k == ENUM:
            if not c.is_definition():
                continue
            if k in RECORD_KINDS:
                stack.extend(reversed(list(c.get_children())))
        name = c.spelling
        if not _named(name):
            continue
        at = c
        if k == ALIAS_TEMPLATE:
            # The template's location is its 'using'; the name is the alias's.
            at = next((x for x in c.get_children() if x._kind_id == ALIAS), c)
        macro = _macro_made(at, path)
        if _is_explicit_instantiation(c):
            continue
        defs.append([files[path], at.location.line, name, _qualified(c),
                     _kind_name(c), 1 if macro else 0, c.get_usr()])
    return defs


def _walk_all(c):
    stack = [c]
    while stack:
        n = stack.pop()
        yield n
        stack.extend(n.get_children())


def _target(decl):
    """Where a reference to decl lands: the definition that the unit holds,
    or, when it holds none, the referenced declaration itself. Returns
    (cursor, declared only) or None for what is not a type."""
    d = decl.get_definition()
    if d is not None:
        return (d, False) if d._kind_id in TYPE_DEF_KINDS else None
    return (decl, True) if decl._kind_id in TYPE_DEF_KINDS else None


def _used_through_using(n):
    """The class or enum that a type written at n names through a
    using-declaration (`using other::S;` ... `S s;`). libclang 14 gives such a
    type (Clang's UsingType, an unexposed type) neither a reference cursor
    nor a declaration, so the reference to the class is lost; the canonical
    type still names it. The written type is taken without pointers,
    references, arrays, the qualifier's elaboration and a function type's
    parameters (its result). Only a type whose own declaration libclang
    cannot tell counts, and no template's (those keep their TEMPLATE_REF),
    so a type with its reference cursor is not taken twice. (A typedef named
    so is not recovered: the canonical type is what it names.) A constructor
    call counts only when written with the type's name."""
    k = n._kind_id
    try:
        if k in TYPED_DECL_KINDS:
            t = n.type
        elif k in RESULT_KINDS:
            t = n.result_type
        elif k in UNDERLYING_KINDS:
            t = n.underlying_typedef_type
        else:
            return None
        for _ in range(8):
            tk = t.kind
            if tk == _TK.FUNCTIONPROTO:  # a pointer to function: its result
                t = t.get_result()
            elif tk in _POINTEE_TYPES:
                t = t.get_pointee()
            elif tk in _ARRAY_TYPES:
                t = t.element_type
            elif tk == _TK.ELABORATED:
                named = t.get_named_type()
                if named.kind == _TK.INVALID:
                    break
                t = named
            else:
                break
        if t.kind not in (_TK.UNEXPOSED, _TK.ELABORATED) or "<" in t.spelling or "(" in t.spelling:
            return None
        if t.get_declaration()._kind_id not in INVALID_KINDS:
            return None
        d = t.get_canonical().get_declaration()
        if d._kind_id not in RECORD_KINDS and d._kind_id != ENUM:
            return None
        if k == K.CALL_EXPR.value and n.spelling != d.spelling:
            return None
        return d
    except ValueError:  # a kind the binding does not know
        return None


def _collect_refs(tu, files, wanted, broad):
    """References located in the files of `wanted` (file indexes) that land
    in another library file: every type and template reference, and the
    primary template of every class specialisation (whose cursor carries no
    reference to it). Only subtrees located in `wanted` files are walked (in
    broad mode: in any library file, for files included inside a class
    body); scopes are always entered. Each (A, B, qualified name) keeps its
    first line and whether only declarations were seen."""
    refs = {}
    defq = {}
    stack = list(tu.cursor.get_children())
    while stack:
        c = stack.pop()
        path = _fname(c)
        idx = files.get(path)
        if (idx is not None and idx in wanted) or (broad and idx is not None):
            for n in _walk_all(c):
                k = n._kind_id
                if k in REF_KINDS:
                    r = n.referenced
                elif k in SPECIALIZATION_KINDS:
                    r = _specialized_template(n)
                else:
                    r = _used_through_using(n)
                if r is None:
                    continue
                a = files.get(_fname(n))
                if a is None or a not in wanted:
                    continue
                t = _target(r)
                if t is None:
                    continue
                d, declared_only = t
                b = files.get(_fname(d))
                if b is None or b == a:
                    continue
                h = d.hash
                q = defq.get(h)
                if q is None:
                    q = defq[h] = _qualified(d)
                s = refs.setdefault((a, b), {})
                if q not in s:
                    s[q] = [n.location.line, declared_only]
                elif not declared_only:
                    s[q][1] = False
        elif c._kind_id in SCOPE_KINDS:
            stack.extend(c.get_children())
    return [[a, b, q, line, 1 if decl else 0]
            for (a, b), qs in refs.items() for q, (line, decl) in qs.items()]


def _collect_idents(tu, path):
    """Identifiers written in the main file's code (not on directive lines)."""
    size = os.path.getsize(path)
    f = ci.File.from_name(tu, path)
    extent = ci.SourceRange.from_locations(ci.SourceLocation.from_offset(tu, f, 0),
                                           ci.SourceLocation.from_offset(tu, f, size))
    names = set()
    directive_line = -1
    first_on_line = {}
    for tok in tu.get_tokens(extent=extent):
        line = tok.location.line
        if line not in first_on_line:
            first_on_line[line] = tok.spelling
            if tok.spelling == "#":
                directive_line = line
        if line == directive_line:
            continue
        if tok.kind == ci.TokenKind.IDENTIFIER:
            names.add(tok.spelling)
    return sorted(names)


def _skipped(tu, files):
    lib = _W["lib"]
    out = {}
    rl = lib.clang_getAllSkippedRanges(tu)
    try:
        for i in range(rl.contents.count):
            r = rl.contents.ranges[i]
            f = r.start.file
            if f is None:
                continue
            idx = files.get(f.name)
            if idx is not None:
                out.setdefault(idx, []).append([r.start.line, r.end.line])
    finally:
        lib.clang_disposeSourceRangeList(rl)
    return out


def parse_unit(job):
    """job = (main file, refs wanted for these file indexes or None, broad)."""
    main, wanted, broad = job
    files = _W["files"]
    me = files[main]
    out = {"main": me, "failed": False, "nerrors": 0, "errors": []}
    try:
        tu = _W["index"].parse(main, args=_W["args"],
                               options=ci.TranslationUnit.PARSE_DETAILED_PROCESSING_RECORD)
    except ci.TranslationUnitLoadError as e:
        out["failed"] = True
        out["errors"] = [str(e)]
        return out
    errs = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
    out["nerrors"] = len(errs)
    fatal = [str(d) for d in errs if d.severity >= ci.Diagnostic.Fatal]
    out["fatal"] = len(fatal)
    out["errors"] = fatal[:1] + [str(d) for d in errs[:3] if str(d) not in fatal[:1]]
    if wanted is None:
        entered = {me: 1}
        incl = set()
        for inc in tu.get_includes():
            b = files.get(inc.include.name)
            if b is None:
                continue
            entered[b] = entered.get(b, 0) + 1
            a = files.get(inc.source.name) if inc.source is not None else None
            if a is not None and a != b:
                incl.add((a, b))
        out["entered"] = [[k, v] for k, v in entered.items()]
        out["includes"] = sorted(incl)
        out["skipped"] = [[k, v] for k, v in _skipped(tu, files).items()]
        out["defs"] = _collect_defs(tu, files)
        out["idents"] = _collect_idents(tu, main)
        out["refs"] = _collect_refs(tu, files, {me}, False)
    else:
        out["refs"] = _collect_refs(tu, files, set(wanted), broad)
    return out


# ---------------------------------------------------------------------------
# The whole library

def _run(files, args, jobs, procs, label):
    results = []
    t0 = time.time()
    with multiprocessing.get_context("fork").Pool(procs, _init_worker, (files, args)) as pool:
        for i, r in enumerate(pool.imap_unordered(parse_unit, jobs, chunksize=1), 1):
            results.append(r)
            if sys.stderr.isatty():
                sys.stderr.write("\r  %s: %d/%d parsed" % (label, i, len(jobs)))
    if sys.stderr.isatty():
        sys.stderr.write("\r\033[K")
    print("  %s: %d translation units in %.1f s" % (label, len(jobs), time.time() - t0),
          file=sys.stderr)
    return results


def _cover(uncovered, units):
    """Greedy set cover: units (clean, by main file) that entered the
    uncovered files, each file assigned to the first unit chosen."""
    remaining = set(uncovered)
    plan = []
    while remaining:
        best, best_set = None, set()
        for u in units:
            s = u["entered_set"] & remaining
            if len(s) > len(best_set):
                best, best_set = u, s
        if best is None:
            break
        plan.append((best["main"], sorted(best_set)))
        remaining -= best_set
    return plan, remaining


def compute(files, includes, procs=6, cache_dir=None, name="lib", extra_args=()):
    args = parse_args(includes, extra_args)
    key = hashlib.sha256()
    key.update(VERSION.encode())
    key.update(json.dumps(args).encode())
    for f in files:
        st = os.stat(f)
        key.update(("%s\0%d\0%d\n" % (f, st.st_size, st.st_mtime_ns)).encode())
    digest = key.hexdigest()[:16]
    cache = None
    if cache_dir:
        os.makedirs(cache_dir, exist_ok=True)
        cache = os.path.join(cache_dir, "%s-%s.json.gz" % (name, digest))
        if os.path.exists(cache):
            with gzip.open(cache, "rt") as fh:
                return View(json.load(fh))
    units = _run(files, args, [(f, None, False) for f in files], procs, name)
    units.sort(key=lambda u: u["main"])
    clean = [u for u in units if not u["failed"] and u["nerrors"] == 0]
    for u in clean:
        u["entered_set"] = {k for k, _ in u["entered"]}
    dirty = {u["main"] for u in units if u["failed"] or u["nerrors"] > 0}
    plan, orphans = _cover(dirty, clean)
    for u in clean:
        del u["entered_set"]
    # A header with errors takes its references from the clean unit chosen
    # for it; one that no clean unit entered keeps those of its own unit.
    for u in units:
        if u["main"] in dirty and u["main"] not in orphans:
            u["refs"] = []
    jobs = [(files[m], wanted, True) for m, wanted in plan]
    extra = _run(files, args, jobs, procs, name + " (references of headers with errors)") if jobs else []
    data = {"files": files, "args": args, "units": units, "extra": extra,
            "orphans": sorted(orphans)}
    if cache:
        tmp = cache + ".tmp"
        with gzip.open(tmp, "wt") as fh:
            json.dump(data, fh)
        os.replace(tmp, cache)
    return View(data)


def _merge_intervals(iv):
    iv = sorted(iv)
    out = []
    for a, b in iv:
        if out and a <= out[-1][1] + 1:
            out[-1][1] = max(out[-1][1], b)
        else:
            out.append([a, b])
    return out


def _intersect(x, y):
    i = j = 0
    out = []
    while i < len(x) and j < len(y):
        a = max(x[i][0], y[j][0])
        b = min(x[i][1], y[j][1])
        if a <= b:
            out.append([a, b])
        if x[i][1] < y[j][1]:
            i += 1
        else:
            j += 1
    return out


def _dead_in_unit(ranges, entered):
    """Lines of one file that the compiler skipped in one translation unit.
    Skipped ranges of one lexing pass never overlap, so overlapping ranges
    belong to different passes; a file entered n times whose ranges do not
    fill n passes had a pass with nothing skipped, hence nothing is dead."""
    if entered <= 1:
        return _merge_intervals(ranges)
    passes = []
    for a, b in sorted(ranges):
        for p in passes:
            if p[-1][1] < a:
                p.append([a, b])
                break
        else:
            passes.append([[a, b]])
    if len(passes) < entered:
        return []
    dead = _merge_intervals(passes[0])
    for p in passes[1:]:
        dead = _intersect(dead, _merge_intervals(p))
    return dead


class View:
    """The compiler's view, merged over translation units."""

    def __init__(self, data):
        self.files = data["files"]
        units = data["units"]
        self.units = units
        self.failed = [self.files[u["main"]] for u in units if u["failed"]]
        self.with_errors = [(self.files[u["main"]], u["nerrors"], u["errors"])
                            for u in units if not u["failed"] and u["nerrors"] > 0]
        clean_ids = {u["main"] for u in units if not u["failed"] and u["nerrors"] == 0}
        # A file counts through the clean units that entered it. It is left
        # out of the measurement, on every side, when its own parse stops on
        # a fatal error (an include file that is not there: another
        # platform's header, an optional dependency) or fails, and when no
        # clean unit entered it (one that compiles only in a context nobody
        # gives it): the compiler has no whole view of it.
        self.fatal = {self.files[u["main"]] for u in units
                      if u["failed"] or u.get("fatal", 0) > 0}
        counted = {}
        for u in units:
            if u["main"] in clean_ids:
                for f, n in u.get("entered", []):
                    if self.files[f] not in self.fatal:
                        counted.setdefault(f, set()).add(u["main"])
        self.unentered = {self.files[f] for f in range(len(self.files))
                          if f not in counted and self.files[f] not in self.fatal}
        self.excluded = self.fatal | self.unentered
        # Definitions: (file, line, name) -> qualified names seen, kind, macro.
        self.defs = {}
        for u in units:
            for f, line, name, qual, kind, macro, usr in u.get("defs", []):
                if u["main"] not in counted.get(f, ()):
                    continue
                key = (self.files[f], line, name)
                d = self.defs.get(key)
                if d is None:
                    d = self.defs[key] = {"qualified": {}, "kind": kind, "macro": bool(macro)}
                d["qualified"][qual] = d["qualified"].get(qual, 0) + 1
        for d in self.defs.values():
            d["best"] = max(sorted(d["qualified"]), key=lambda q: d["qualified"][q])
        # Dead lines: skipped in every counted unit.
        per_file = {}
        for u in units:
            entered = dict((f, n) for f, n in u.get("entered", []))
            skipped = dict((f, r) for f, r in u.get("skipped", []))
            for f in entered:
                if u["main"] not in counted.get(f, ()):
                    continue
                per_file.setdefault(f, []).append(_dead_in_unit(skipped.get(f, []), entered[f]))
        self.dead = {}
        for f, lists in per_file.items():
            dead = lists[0]
            for x in lists[1:]:
                dead = _intersect(dead, x)
            if dead:
                self.dead[self.files[f]] = dead
        # Include graph and identifiers (for the baselines).
        self.includes = {}
        for u in units:
            for a, b in u.get("includes", []):
                self.includes.setdefault(self.files[a], set()).add(self.files[b])
        self.idents = {self.files[u["main"]]: u.get("idents", []) for u in units}
        # Edges A -> B with the referenced types: {qualified name: line}. An
        # edge all of whose references found only a declaration is
        # *declared-only* (counted, and a compiler edge all the same).
        self.edges = {}
        declared = {}
        for u in units + data.get("extra", []):
            for a, b, q, line, decl in u.get("refs", []):
                if self.files[a] in self.excluded or self.files[b] in self.excluded:
                    continue
                key = (self.files[a], self.files[b])
                self.edges.setdefault(key, {}).setdefault(q, line)
                declared[key] = declared.get(key, True) and bool(decl)
        self.declared_only = {k for k, v in declared.items() if v}

    def is_dead(self, path, line):
        for a, b in self.dead.get(path, ()):
            if a <= line <= b:
                return True
        return False

    def dead_line_count(self):
        return sum(b - a + 1 for iv in self.dead.values() for a, b in iv)

    def parse_report(self):
        n = len(self.units)
        return ["%d translation units: %d without errors, %d with errors, %d failed to parse"
                % (n, n - len(self.with_errors) - len(self.failed), len(self.with_errors),
                   len(self.failed))]

    def left_out_cell(self):
        """Files left out: own parse stopped on a fatal error (or failed) /
        no unit without errors entered them."""
        return "%d / %d" % (len(self.fatal), len(self.unentered))
