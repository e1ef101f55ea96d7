#!/usr/bin/env python3
"""Groups the sources of one target into unity batches that cannot change one another's meaning.

In a unity build the sources of a batch are one translation unit, so what one source declares at
namespace scope (helpers in an anonymous namespace, static functions, structs, using-declarations
and using-directives, macros) is seen by the sources after it. A name declared twice the same way
fails to compile; but an overload of another signature, or a name that the next source resolved
elsewhere, can silently change which function a test calls. So two sources share a batch only when
neither brings in a name the other mentions: the names each declares, those of the project headers
it includes and the other does not, its macros and its using-directives. The reading is textual and
errs towards keeping sources apart.

  unity_groups.py group --root DIR --size N [--cache F] SOURCE...
      prints "<batch> <source>" per source (batch 0, 1, ...), in the order given
  unity_groups.py check --root DIR [--depfile F] --stamp F GROUPFILE
      fails, naming the sources and names, when two sources of one batch of GROUPFILE (lines as
      printed by `group`) now clash; writes the stamp otherwise
"""
import argparse
import os
import pickle
import re
import sys

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
TOKEN = re.compile(r"[A-Za-z_][A-Za-z0-9_]*|::|->|<<=|>>=|[<>=!+\-*/%&|^]=|&&|\|\||<<|>>|\+\+|--|\S")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*<([^>]+)>', re.M)
# Headers of the C++ library (no extension), of GoogleTest and Qt's class headers (whose few
# lower-case macros every Qt source has already) define no stray macros; any other
# outside header (C and POSIX ones, GraphicsMagick, zlib, ...) may, which would reach every source
# after it in a batch.
QUIET_SYSTEM = re.compile(r"^(gtest|gmock)/|^[a-z_]+$|^(Qt[A-Za-z]+/)?Q[A-Za-z0-9]+$")
MACRO_CALL = re.compile(r"^[A-Z][A-Z0-9_]*$")
OPERATOR_SYMBOLS = set("+-*/%^&|~!=<>,[]()") | {"<<", ">>", "==", "!=", "<=", ">=", "&&", "||", "->", "++", "--",
                                                  "+=", "-=", "*=", "/=", "<<=", ">>="}
# gMock's matcher macros declare their first argument in the enclosing namespace.
DECLARING_MACROS = re.compile(r"^(MATCHER|MATCHER_P[0-9]*|ACTION|ACTION_P[0-9]*|ACTION_TEMPLATE)$")
KEYWORDS = {
    "alignas", "alignof", "auto", "bool", "char", "class", "const", "consteval", "constexpr", "constinit",
    "decltype", "double", "enum", "explicit", "extern", "float", "friend", "inline", "int", "long", "mutable",
    "namespace", "noexcept", "operator", "return", "short", "signed", "sizeof", "static", "static_assert",
    "struct", "template", "thread_local", "typedef", "typename", "union", "unsigned", "using", "virtual", "void",
    "volatile", "requires", "concept", "final", "override", "std", "if", "else", "for", "while", "do", "switch",
    "case", "default", "break", "continue", "goto", "try", "catch", "throw", "new", "delete", "this", "true",
    "false", "nullptr", "public", "private", "protected",
}


LEXEME = re.compile(
    r"//[^\n]*|/\*.*?\*/"
    r'|(?<![A-Za-z0-9_])(?:u8|u|U|L)?R"([^(\s]*)\(.*?\)\1"'
    r'|"(?:\\.|[^"\\\n])*"'
    r"|(?<![0-9A-Fa-f])'(?:\\.|[^'\\\n])*'", re.S)


def strip(text):
    """The text without comments, string and character literals (each becomes a blank, keeping the
    lines)."""
    def blank(m):
        token = m.group(0)
        lines = "\n" * token.count("\n")
        return lines if token.startswith("/") else ' "" ' + lines
    return LEXEME.sub(blank, text)


class Source:
    """What one file declares at namespace scope, the identifiers it mentions and its includes."""

    def __init__(self, path, root):
        with open(path, encoding="utf-8", errors="replace") as f:
            raw = f.read()
        text = strip(raw)
        self.system = {h for h in SYSTEM_INCLUDE.findall(raw) if not QUIET_SYSTEM.match(h)}
        self.includes = []
        for inc in INCLUDE.finditer(raw):
            for base in (os.path.dirname(path), root):
                candidate = os.path.normpath(os.path.join(base, inc.group(1)))
                if os.path.isfile(candidate):
                    self.includes.append(candidate)
                    break
        self.macros = set()
        code = []
        bodies = []
        lines = text.split("\n")
        i = 0
        while i < len(lines):
            line = lines[i]
            if line.lstrip().startswith("#"):
                while line.endswith("\\") and i + 1 < len(lines):
                    i += 1
                    line = line[:-1] + " " + lines[i]
                m = re.match(r"^\s*#\s*(define|undef)\s+([A-Za-z_][A-Za-z0-9_]*)", line)
                if m and m.group(1) == "define":
                    self.macros.add(m.group(2))
                    # The macro's body mentions names like code does.
                    bodies.append(line[m.end():])
                elif m:
                    self.macros.discard(m.group(2))
            else:
                code.append(line)
            i += 1
        tokens = TOKEN.findall("\n".join(code))
        # A member is not found by unqualified lookup, and a qualified name only in its own namespace.
        self.mentions = set()
        self.qualified = set()
        for k, t in enumerate(tokens):
            if not IDENT.fullmatch(t) or (k > 0 and tokens[k - 1] in (".", "->")):
                continue
            if k > 0 and tokens[k - 1] == "::":
                j = k - 1
                while j > 0 and tokens[j] == "::" and IDENT.fullmatch(tokens[j - 1]):
                    j -= 2
                self.qualified.add(("::".join(tokens[j + 1:k:2]) if j + 1 < k else "", t))
            else:
                self.mentions.add(t)
        self.mentions |= set(IDENT.findall(" ".join(bodies)))
        # name -> the namespaces it is declared in ("" the global one; an anonymous namespace counts as
        # the one around it), and the using-declarations and namespace aliases, which may repeat alike.
        self.declared = set()
        self.where = {}
        self.aliases = {}
        self.directives = set()
        self.types = set()
        self.operands = set()
        self.anonymous = False
        self._declarations(tokens)

    def _add(self, name):
        self.declared.add(name)
        self.where.setdefault(name, set()).add(self._namespace)

    def _declarations(self, tokens):
        scopes = []  # True for a namespace (or extern block), False for any other brace
        names = []  # the namespaces around, for each namespace scope
        statement = []
        named = False  # whether the statement already declared its name
        assigned = False  # whether it has an initialiser after `=` (so a brace there ends nothing)
        paren = 0
        angle = 0
        i = 0
        while i < len(tokens):
            t = tokens[i]
            at_namespace = all(scopes)
            self._namespace = "::".join(x for x in names if x)
            if t == "{":
                is_namespace = at_namespace and paren == 0 and (
                    (statement and statement[0] in ("namespace", "inline") and "namespace" in statement[:2]) or
                    (statement[0] == "extern" and all(x == '"' for x in statement[1:]))) and "=" not in statement
                if at_namespace and paren == 0 and not named and not is_namespace and statement:
                    # A class, enum or brace-initialised variable: the name before the brace or base list.
                    self._name_before(statement)
                    named = True
                if at_namespace and "enum" in statement and not {"class", "struct"} & set(statement):
                    # An unscoped enum's enumerators are names of the namespace around it.
                    j, depth, first = i + 1, 0, True
                    while j < len(tokens) and not (depth == 0 and tokens[j] == "}"):
                        depth += {"(": 1, "[": 1, "{": 1, ")": -1, "]": -1, "}": -1}.get(tokens[j], 0)
                        if depth == 0 and first and IDENT.fullmatch(tokens[j]):
                            self._add(tokens[j])
                        first = depth == 0 and tokens[j] == ","
                        j += 1
                scopes.append(is_namespace)
                if is_namespace and statement == ["namespace"]:
                    self.anonymous = True
                if is_namespace:
                    names.append("::".join(x for x in statement if IDENT.fullmatch(x) and x not in ("namespace", "inline", "extern")))
                    statement, named = [], False
                i += 1
                continue
            if t == "}":
                closing = scopes.pop() if scopes else True
                if closing and names:
                    names.pop()
                if all(scopes) and (closing or (paren == 0 and not assigned)):
                    statement, named, assigned = [], False, False
                i += 1
                continue
            if not at_namespace:
                i += 1
                continue
            if t == "template" and i + 1 < len(tokens) and tokens[i + 1] == "<":
                # Template parameters declare nothing outside the template.
                depth, i = 0, i + 1
                while i < len(tokens):
                    depth += {"<": 1, ">": -1, ">>": -2}.get(tokens[i], 0)
                    i += 1
                    if depth <= 0:
                        break
                continue
            if t == "(":
                if paren == 0 and not named and statement:
                    self._name_at_paren(statement, tokens, i)
                    named = True
                paren += 1
            elif t == ")":
                paren = max(0, paren - 1)
                if (paren == 0 and len(statement) > 1 and MACRO_CALL.match(statement[0]) and statement[1] == "("
                        and i + 1 < len(tokens) and IDENT.fullmatch(tokens[i + 1])
                        and tokens[i + 1] not in ("const", "noexcept", "override", "final", "volatile")):
                    # A macro call that stands for a whole declaration, written without a semicolon
                    # (`IMPLEMENT_DYNAMIC(A, B)`): what follows is a statement of its own.
                    statement, named, assigned = [], False, False
                    i += 1
                    continue
            elif paren == 0 and t in ("=", ";", "[") and not named and statement:
                self._name_before(statement)
                named = True
            if t == "=" and paren == 0:
                assigned = True
            if t == ";" and paren == 0:
                self._alias(statement)
                statement, named, assigned = [], False, False
            elif t == "," and paren == 0 and named and assigned and statement[0] != "using":
                # A further declarator of the same declaration: `int a = 1, b = 2;`. A comma before
                # the name is a template argument's, one after a call a member initialiser's.
                named, assigned = False, False
            else:
                statement.append(t)
            i += 1

    def _alias(self, statement):
        """Records a using-declaration or namespace alias, which two sources may repeat alike."""
        if len(statement) > 3 and statement[0] == "namespace" and statement[2] == "=":
            self.aliases[statement[1]] = "".join(statement)
        elif len(statement) > 1 and statement[0] == "using" and statement[1] != "namespace" and "=" not in statement:
            self.aliases[statement[-1]] = "".join(statement)

    def _name_at_paren(self, statement, tokens, i):
        last = statement[-1]
        if len(statement) > 1 and statement[-2] == "::":
            # A member or a function declared before, defined here.
            return
        if "operator" in statement:
            k = len(statement) - 1 - statement[::-1].index("operator")
            self._add("operator" + "".join(statement[k + 1:]))
            # A source's own operator reaches the sources that use its operand types; a header's
            # operators take operands of the types it declares, which no source uses without them.
            depth, j = 0, i
            while j < len(tokens):
                depth += {"(": 1, ")": -1}.get(tokens[j], 0)
                if IDENT.fullmatch(tokens[j]) and tokens[j][0].isupper():
                    self.operands.add(tokens[j])
                j += 1
                if depth == 0:
                    break
            return
        if DECLARING_MACROS.match(last) and i + 1 < len(tokens) and IDENT.fullmatch(tokens[i + 1]):
            self._add(tokens[i + 1])
        elif IDENT.fullmatch(last) and last not in KEYWORDS and (not MACRO_CALL.match(last) or len(statement) > 1):
            # A capitals-only name after a type is a function's (`gePoint2 XY(...)`), not a macro call.
            self._add(last)
        elif statement[0] not in ("static_assert",) and not MACRO_CALL.match(last):
            self._name_before(statement)

    def _name_before(self, statement):
        if statement[0] == "using":
            if len(statement) > 1 and statement[1] == "namespace":
                self.directives.add("".join(statement[2:]))
                return
            if len(statement) == 2:
                self._add(statement[1])
                self.types.add(statement[1])
                return
            if "=" not in statement and statement[-1] != ">":
                self._add(statement[-1])
                return
        if statement[0] == "namespace" and len(statement) == 2:
            self._add(statement[1])
            return
        for keyword in ("struct", "class", "union", "enum"):
            if keyword in statement:
                k = statement.index(keyword) + 1
                while k < len(statement) and statement[k] in ("class", "struct", "alignas", "final"):
                    k += 1
                if k >= len(statement) or statement[k] in (":", "{"):
                    return  # an unnamed enum: its enumerators are all capitals, and clash loudly
                names = [t for t in statement[k:] if IDENT.fullmatch(t)]
                if names:
                    self._add(names[0])
                    self.types.add(names[0])
                    return
        depth = 0
        for t in reversed(statement):
            if t in (">", ">>"):
                depth += len(t)
            elif t == "<" and depth:
                depth -= 1
            elif depth == 0 and IDENT.fullmatch(t) and t not in KEYWORDS and not MACRO_CALL.match(t):
                self._add(t)
                return
            elif depth == 0 and IDENT.fullmatch(t) and MACRO_CALL.match(t) and statement[0] == "using":
                self._add(t)
                return
        # An all-capitals name declared plainly (`constexpr int N = 8;`).
        idents = [t for t in statement if IDENT.fullmatch(t) and t not in KEYWORDS]
        if idents and statement[0] != "static_assert":
            self._add(idents[-1])


class Project:
    def __init__(self, root, cache=None):
        self.root = root
        self.files = {}
        self.closures = {}
        # Readings of earlier runs (one cmake run asks once a test program), by file and its stamp.
        self.cache_path = cache
        self.cache = {}
        if cache and os.path.isfile(cache):
            try:
                with open(cache, "rb") as f:
                    self.cache = pickle.load(f)
            except Exception:
                self.cache = {}
        # A reading holds this script's rules too: an edited script reads every file again.
        tool = os.stat(__file__).st_mtime_ns
        if self.cache.get("") != tool:
            self.cache = {"": tool}

    def source(self, path):
        if path not in self.files:
            st = os.stat(path)
            stamp = (st.st_mtime_ns, st.st_size)
            cached = self.cache.get(path)
            if cached and cached[0] == stamp:
                self.files[path] = cached[1]
            else:
                self.files[path] = Source(path, self.root)
                self.cache[path] = (stamp, self.files[path])
        return self.files[path]

    def save(self):
        if self.cache_path:
            os.makedirs(os.path.dirname(os.path.abspath(self.cache_path)), exist_ok=True)
            temporary = f"{self.cache_path}.{os.getpid()}"
            with open(temporary, "wb") as f:
                pickle.dump(self.cache, f)
            os.replace(temporary, self.cache_path)

    def headers(self, path):
        """The project headers the file includes, directly or through one another."""
        if path not in self.closures:
            self.closures[path] = set()
            seen, todo = set(), list(self.source(path).includes)
            while todo:
                h = todo.pop()
                if h in seen:
                    continue
                seen.add(h)
                todo.extend(self.source(h).includes)
            self.closures[path] = seen
        return self.closures[path]

    def brings(self, a, b):
        """The names source a brings into source b's translation unit that b may now see."""
        sa, sb = self.source(a), self.source(b)
        ha, hb = self.headers(a), self.headers(b)
        own_b = [sb] + [self.source(h) for h in hb]
        extra = [sa] + [self.source(h) for h in ha - hb]
        mentions = sb.mentions | sb.declared
        same = {}
        for s in own_b:
            for n, text in s.aliases.items():
                same.setdefault(n, set()).add(text)
        # Types b declares too (a forward declaration completed by a's header) are the same types.
        types_b = {}
        for s in own_b:
            for n in s.types:
                types_b.setdefault(n, set()).update(s.where[n])
        clash = set()
        for s in extra:
            for q, n in sb.qualified:
                if n in s.where and q != "std" and any(sp == q or sp.endswith("::" + q) for sp in s.where[n]):
                    clash.add(q + "::" + n)
            for n in (s.declared | s.macros | (s.operands if s is sa else set())) & mentions:
                # The same using-declaration or namespace alias twice names one thing.
                if n not in s.macros and n in s.aliases and s.aliases[n] in same.get(n, ()):
                    continue
                if s is not sa and n in s.types and n not in s.macros and s.where[n] & types_b.get(n, set()):
                    continue
                clash.add(n)
        system_b = set().union(*(s.system for s in own_b))
        clash |= {f"<{h}>" for s in extra for h in s.system - system_b}
        # A using-directive makes that namespace's names found unqualified in b too.
        directives_a = set().union(*(self.source(h).directives for h in ha), sa.directives)
        directives_b = set().union(*(s.directives for s in own_b))
        for d in directives_a - directives_b:
            for s in extra + own_b:
                for n, spaces in s.where.items():
                    if n in mentions and any(sp == d or sp.endswith("::" + d) for sp in spaces):
                        clash.add(f"{n} (using namespace {d})")
        return clash

    def clash(self, a, b):
        return self.brings(a, b) | self.brings(b, a)

    def read(self):
        return sorted(self.files)


def group(project, sources, size):
    """Batches of consecutive sources, so that the program registers its tests in the same order
    as when each source is compiled on its own (gtest's shards and any test that leans on one run
    before it stay as they are)."""
    batches = [[]]
    for s in sources:
        batch = batches[-1]
        if batch and (len(batch) >= size or any(project.clash(s, other) for other in batch)):
            batches.append([s])
        else:
            batch.append(s)
    return [(i, s) for i, batch in enumerate(batches) for s in batch]


def write_depfile(depfile, target, project):
    if depfile:
        with open(depfile, "w") as f:
            f.write(target.replace(" ", "\\ ") + ": " + " \\\n  ".join(p.replace(" ", "\\ ") for p in project.read()) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=("group", "check"))
    parser.add_argument("--root", required=True)
    parser.add_argument("--size", type=int, default=8)
    parser.add_argument("--depfile")
    parser.add_argument("--stamp")
    parser.add_argument("--cache")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    project = Project(os.path.normpath(args.root), args.cache if args.mode == "group" else None)
    if args.mode == "group":
        for index, s in group(project, [os.path.abspath(f) for f in args.files], args.size):
            print(index, s)
        project.save()
        return 0
    batches = {}
    with open(args.files[0]) as f:
        for line in f:
            index, s = line.rstrip("\n").split(" ", 1)
            batches.setdefault(index, []).append(s)
    failed = False
    for index, members in sorted(batches.items()):
        for k, a in enumerate(members):
            if not os.path.isfile(a):
                continue
            for b in members[k + 1:]:
                if not os.path.isfile(b):
                    continue
                names = project.clash(a, b)
                if names:
                    failed = True
                    print(f"unity: {os.path.relpath(a, args.root)} and {os.path.relpath(b, args.root)} share a batch "
                          f"but both see {', '.join(sorted(names))}; run cmake again to regroup them",
                          file=sys.stderr)
    for members in batches.values():
        for s in members:
            if os.path.isfile(s):
                project.headers(s)
    # Batches are built without GCC's warning of a type that uses an anonymous namespace of an
    # included file (every fixture of a batched source is one); such a type is a fault only in a
    # header, so a header that opens an anonymous namespace is refused here instead.
    for h in project.read():
        if h.endswith((".h", ".hpp")) and project.source(h).anonymous:
            failed = True
            print(f"unity: {os.path.relpath(h, args.root)} opens an anonymous namespace, which every source "
                  f"including it would have its own copy of; name the namespace", file=sys.stderr)
    write_depfile(args.depfile, args.stamp, project)
    if failed:
        return 1
    with open(args.stamp, "w") as f:
        f.write("")
    return 0


if __name__ == "__main__":
    sys.exit(main())
