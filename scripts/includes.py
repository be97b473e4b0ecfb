#!/usr/bin/env python3
"""The include arrows between the project's targets, checked against their links.

Every target (library, program, test, benchmark, fuzz target) may include only from
itself and from the targets in its link closure (what it links, and what those link
publicly). This reads the
targets, their sources and their link closure from CMake's file API, follows each
quoted #include of their sources to the target that lists the included file, and
fails on every include whose target is not linked. It also fails on a header of src/
that no library lists.

    python3 scripts/includes.py [--graph] [BUILD_DIR]

BUILD_DIR (default build/ of the source folder) is configured if needed. --graph prints, for each target,
the targets it includes from.
"""

import json
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_codemodel(build):
    query = build / ".cmake/api/v1/query/codemodel-v2"
    query.parent.mkdir(parents=True, exist_ok=True)
    query.touch()
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build)], check=True,
                   stdout=subprocess.DEVNULL)
    reply = build / ".cmake/api/v1/reply"
    index = json.loads(max(reply.glob("index-*.json")).read_text())
    codemodel = index["reply"]["codemodel-v2"]["jsonFile"]
    config = json.loads((reply / codemodel).read_text())["configurations"][0]
    targets = {}
    for entry in config["targets"]:
        target = json.loads((reply / entry["jsonFile"]).read_text())
        if target["type"] == "UTILITY":
            continue
        sources = []
        for source in target.get("sources", []):
            path = Path(source["path"])
            path = path if path.is_absolute() else ROOT / path
            if path.suffix in (".h", ".cpp") and ROOT in path.parents and \
                    build not in path.parents:
                sources.append(path)
        includes = [Path(i["path"]) for group in target.get("compileGroups", [])
                    for i in group.get("includes", [])]
        targets[target["id"]] = {
            "name": target["name"],
            "type": target["type"],
            "sources": sources,
            "includes": includes,
            "links": {d["id"] for d in target.get("dependencies", [])},
        }
    return targets


def resolve(name, including, search):
    for folder in [including.parent] + search:
        candidate = (folder / name).resolve()
        if candidate.is_file():
            return candidate
    return None


def main(argv):
    graph = "--graph" in argv
    args = [a for a in argv if a != "--graph"]
    build = Path(args[0]).resolve() if args else ROOT / "build"
    if build == ROOT:
        sys.exit("includes.py: name a build folder, not the source folder")
    targets = read_codemodel(build)

    owners = {}
    for tid, target in targets.items():
        for path in target["sources"]:
            owners.setdefault(path.resolve(), set()).add(tid)

    problems = []
    for path in sorted((ROOT / "src").rglob("*.h")):
        if path.resolve() not in owners:
            problems.append(f"{path.relative_to(ROOT)}: no library lists this header")

    for tid, target in sorted(targets.items(), key=lambda t: t[1]["name"]):
        used = set()
        for source in target["sources"]:
            for name in INCLUDE.findall(source.read_text(errors="replace")):
                found = resolve(name, source, target["includes"])
                if found is None:
                    continue
                holders = owners.get(found, set())
                if not holders or tid in holders:
                    continue
                # A header listed by several targets (a test fixture, say) is declared
                # when any one of them is linked.
                linked = holders & target["links"]
                if linked:
                    used |= linked
                    continue
                names = ", ".join(sorted(targets[h]["name"] for h in holders))
                problems.append(f"{source.relative_to(ROOT)}: includes \"{name}\" from "
                                f"{names}, which {target['name']} does not link")
        if graph and target["sources"]:
            arrows = sorted(targets[u]["name"] for u in used)
            print(f"{target['name']} -> {' '.join(arrows) or '(nothing)'}")

    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
