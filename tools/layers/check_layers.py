#!/usr/bin/env python3
"""Checks that #include lines point only downwards.

Each folder of the table below may include itself and what its listed folders
may include (the closure). An include that points anywhere else fails, naming
the file, the line and the include; so does a folder missing from the table
and a cycle among the folders of framework/ (seen in the includes themselves).

    check_layers.py [ROOT]      exit status 0 when clean, 1 with one line per fault
"""
import os
import re
import sys

# folder: the folders it stands on (lowest first). "api" is all of api/.
# Keep docs/architecture.md in step with this table.
LAYERS = {
    "engine/core": [],
    "engine/assets": ["engine/core"],
    "engine/sproto": ["engine/core"],
    "engine/lua": ["engine/core", "engine/sproto"],
    "engine/web": ["engine/core"],
    "engine/assetbundle": ["engine/assets", "engine/web"],
    "engine/ui": ["engine/core", "engine/assets"],
    "engine/tween": ["engine/core", "engine/assets"],
    "engine/audio": ["engine/core", "engine/assets"],
    "engine/platform": ["engine/core"],
    "engine/fx": ["engine/core", "engine/assets"],
    "api": ["engine/assetbundle", "engine/lua", "engine/ui", "engine/tween", "engine/audio", "engine/platform", "engine/fx"],
    "framework/records": ["engine/core"],
    "framework/timer": ["engine/core"],
    "framework/network": ["engine/lua"],
    "framework/core": ["api", "framework/records", "framework/timer"],
    "framework/logger": ["framework/core"],
    "framework/pool": ["framework/core"],
    "framework/thread": ["framework/core"],
    "framework/config": ["api", "framework/records"],
    "framework/downloader": ["framework/core", "framework/pool"],
    "framework/asset": ["framework/config", "framework/downloader"],
    "framework/updater": ["framework/asset"],
    "framework/lua": ["framework/updater", "framework/network", "framework/thread", "framework/logger"],
    "framework/ui": ["framework/lua", "framework/asset", "framework/pool", "framework/thread", "framework/timer"],
    "framework/audio": ["framework/lua", "framework/asset"],
    "framework/effect": ["framework/audio", "framework/pool"],
    "sdk": ["framework/lua"],
    "framework/logger/console": ["framework/ui"],
    "framework/app": ["framework/ui", "framework/audio", "framework/effect", "sdk"],
    "game": ["framework/app"],
    "app": ["game", "framework/logger/console"],
    "tools": ["framework/config", "engine/assetbundle", "engine/sproto", "game"],
    "demo": ["framework/network", "engine/sproto"],
}
# Folders that may include anything of the table (tests, benchmarks, fuzz targets).
LEAVES = {"tests", "bench", "fuzz"}
SCANNED = ["engine", "api", "framework", "sdk", "game", "app", "tools", "demo", "tests", "bench", "fuzz"]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


# Sub-folders that are layers of their own, above the folder that holds them.
NESTED = ("framework/logger/console",)


def unit_of(path):
    """The table's folder of a repository path ("framework/core/Global.h" -> "framework/core")."""
    for nested in NESTED:
        if path.startswith(nested + "/"):
            return nested
    parts = path.split("/")
    if parts[0] in ("engine", "framework") and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    if parts[0] in ("engine", "framework"):
        return None
    return parts[0]


def closure(table):
    """For each folder, every folder below it; raises ValueError on a cycle in the table."""
    below, state = {}, {}

    def visit(unit, trail):
        if state.get(unit) == "done":
            return below[unit]
        if state.get(unit) == "busy":
            raise ValueError("the layer table has a cycle: " + " -> ".join(trail + [unit]))
        state[unit] = "busy"
        seen = set()
        for dep in table.get(unit, []):
            if dep not in table:
                raise ValueError("the layer table names an unknown folder: " + dep)
            seen.add(dep)
            seen |= visit(dep, trail + [unit])
        state[unit] = "done"
        below[unit] = seen
        return seen

    for unit in table:
        visit(unit, [])
    return below


def find_cycle(edges):
    """One cycle of the graph as a list of nodes, or None."""
    state = {}
    for start in sorted(edges):
        if state.get(start):
            continue
        stack = [(start, iter(sorted(edges.get(start, ()))))]
        path = [start]
        state[start] = "busy"
        while stack:
            node, it = stack[-1]
            nxt = next(it, None)
            if nxt is None:
                state[node] = "done"
                stack.pop()
                path.pop()
            elif state.get(nxt) == "busy":
                return path[path.index(nxt):] + [nxt]
            elif not state.get(nxt):
                state[nxt] = "busy"
                stack.append((nxt, iter(sorted(edges.get(nxt, ())))))
                path.append(nxt)
    return None


def sources(root):
    for top in SCANNED:
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if not d.startswith(".") and d != "corpus")
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/"), full


def check(root, table=LAYERS):
    faults = []
    try:
        below = closure(table)
    except ValueError as e:
        return [str(e)]
    edges = {}
    missing = set()
    for rel, full in sources(root):
        src = unit_of(rel)
        if src is None:
            continue
        if src not in table and src not in LEAVES:
            if src not in missing:
                missing.add(src)
                faults.append(f"{rel}: folder {src} is not in the layer table (tools/layers/check_layers.py)")
            continue
        with open(full, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                inc = m.group(1)
                dst = unit_of(inc)
                if dst is None or dst == src or (dst not in table and dst not in LEAVES and
                                                 inc.split("/")[0] not in SCANNED):
                    continue
                if src.startswith("framework/") and dst.startswith("framework/"):
                    edges.setdefault(src, set()).add(dst)
                if src in LEAVES:
                    continue
                if dst not in table or dst not in below[src]:
                    faults.append(f"{rel}:{number}: {src} may not include \"{inc}\" ({dst} is not below {src})")
    cycle = find_cycle(edges)
    if cycle:
        faults.append("the folders of framework/ include each other in a cycle: " + " -> ".join(cycle))
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    faults = check(os.path.abspath(root))
    for fault in faults:
        print("layering: " + fault)
    if faults:
        print(f"layering: {len(faults)} fault(s); the allowed order is the table in tools/layers/check_layers.py")
        return 1
    print("layering: every include points downwards")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
