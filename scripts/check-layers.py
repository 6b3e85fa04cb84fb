#!/usr/bin/env python3
"""Checks that the game's includes point down its layers.

A file may include headers of its own folder and of any folder in a lower
layer; folders of one layer do not include each other (the two boards know
the battle, not each other). An include that points up or sideways fails the
check, unless it is one of the known debts below, which are tolerated until
the code they name is moved. A debt that is gone must leave the list too, so
the list only shrinks.

  scripts/check-layers.py [ROOT]            check (exit status 1 on a fault)
  scripts/check-layers.py --report [ROOT]   also print which layer includes which
"""

import os
import re
import sys
from collections import Counter

# Bottom first. Folders on one line form one layer.
LAYERS = [
    ["platform"],             # the engine stand-in and the outside SDKs' interfaces
    ["core"],                 # events, pools, configuration, preferences
    ["model"],                # the player's state and the balance constants
    ["battle", "services"],   # the fight; ads, analytics, leaderboards
    ["board", "linkboard"],   # the boards, which feed the battle
    ["ui"],                   # the screens over all of the game
    ["render"],               # turns the scene into draw lists
    ["app"],                  # scene wiring, command line, bot, balance report
    ["frontends"],            # window, browser and offscreen drawing; drive the app
]

# Known includes that point up, tolerated for now: (including file, included header).
KNOWN_DEBTS = set()

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# Folders outside the layers that game code must never include.
NOT_LAYERS = ("tests", "bench", "fuzz", "scripts", "build", "server")


def rank_of():
    ranks = {}
    for i, folders in enumerate(LAYERS):
        for f in folders:
            ranks[f] = i
    return ranks


def folder_of(path):
    return path.split("/", 1)[0]


def includes(root):
    """(file, header) for every quoted include of a game header, paths from the root."""
    ranks = rank_of()
    found = []
    for top in ranks:
        for base, _dirs, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                full = os.path.join(base, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as text:
                    for line in text:
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        header = m.group(1)
                        if header.startswith("."):  # relative to the including file
                            header = os.path.relpath(os.path.normpath(os.path.join(base, header)), root)
                            header = header.replace(os.sep, "/")
                        # A front end's own tests share the test support of tests/.
                        if "/tests" in "/" + rel and folder_of(header) == "tests":
                            continue
                        if "/" in header and (folder_of(header) in ranks or folder_of(header) in NOT_LAYERS):
                            found.append((rel, header))
    return found


def check(root, report):
    ranks = rank_of()
    edges = Counter()
    faults = []
    seen_debts = set()
    for rel, header in includes(root):
        src, dst = folder_of(rel), folder_of(header)
        if src == dst:
            continue
        edges[(src, dst)] += 1
        if dst in ranks and ranks[dst] < ranks[src]:
            continue
        if (rel, header) in KNOWN_DEBTS:
            seen_debts.add((rel, header))
            continue
        if dst not in ranks:
            why = "game code includes " + dst + "/"
        elif ranks[dst] == ranks[src]:
            why = src + " and " + dst + " are one layer and do not include each other"
        else:
            why = "points up from " + src + " to " + dst
        faults.append(rel + ": #include \"" + header + "\": " + why)
    stale = sorted(KNOWN_DEBTS - seen_debts)

    if report:
        print("includes between folders (from -> to: count), upward ones marked ^")
        order = lambda e: (ranks[e[0][0]], e[0][0], ranks.get(e[0][1], -1), e[0][1])
        for (src, dst), n in sorted(edges.items(), key=order):
            up = dst not in ranks or ranks[dst] >= ranks[src]
            print("  %-10s -> %-10s %3d%s" % (src, dst, n, "  ^" if up else ""))
        print("known debts: %d includes in %d folder pairs" %
              (len(KNOWN_DEBTS), len({(folder_of(a), folder_of(b)) for a, b in KNOWN_DEBTS})))
    for f in faults:
        print(f)
    for rel, header in stale:
        print("%s: #include \"%s\" is listed as a known debt in scripts/check-layers.py but is gone: "
              "remove it from the list" % (rel, header))
    if faults or stale:
        print("layer check failed: %d include(s) out of order, %d stale debt(s)" % (len(faults), len(stale)))
        return 1
    return 0


def main(argv):
    report = "--report" in argv
    args = [a for a in argv if a != "--report"]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    return check(os.path.abspath(root), report)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
