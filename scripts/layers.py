#!/usr/bin/env python3
"""The include graph of src/ by folder ("rooms") and floor.

    scripts/layers.py [REV]      # the working tree, or a git revision (e.g. main)

Rooms are the folders under src/ that hold sources; an arrow joins two rooms
when a file of one includes a header of the other. Arrows running back up are
the fewest arrows whose removal leaves the rooms without a loop; floors are
then counted from the bottom (a room sits one floor above the highest room it
includes). Include loops are loops of units (a header with its .cpp) as the
compiler's include lines join them.
"""

import collections
import itertools
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_sources(rev):
    root = subprocess.run(['git', 'rev-parse', '--show-toplevel'], capture_output=True, text=True,
                          check=True, cwd=os.path.dirname(os.path.abspath(__file__))).stdout.strip()
    files = {}
    if rev:
        names = subprocess.run(['git', 'ls-tree', '-r', '--name-only', rev, 'src/'], capture_output=True,
                               text=True, check=True, cwd=root).stdout.split()
        for name in names:
            if name.endswith(('.h', '.cpp')):
                files[name[4:]] = subprocess.run(['git', 'show', f'{rev}:{name}'], capture_output=True,
                                                 text=True, errors='replace', check=True, cwd=root).stdout
    else:
        for folder, _, names in os.walk(os.path.join(root, 'src')):
            for name in names:
                if name.endswith(('.h', '.cpp')):
                    path = os.path.join(folder, name)
                    with open(path, encoding='utf-8', errors='replace') as f:
                        files[os.path.relpath(path, os.path.join(root, 'src'))] = f.read()
    return files


def include_edges(files):
    edges = collections.defaultdict(set)
    for path, text in files.items():
        for name in INCLUDE.findall(text):
            for target in (name, os.path.normpath(os.path.join(os.path.dirname(path), name))):
                if target in files:
                    edges[path].add(target)
                    break
    return edges


def loops(nodes, edges):
    """Strongly connected parts of more than one node (Tarjan, iterative)."""
    index, low, on, stack, found, counter = {}, {}, set(), [], [], itertools.count()
    for root in nodes:
        if root in index:
            continue
        work = [(root, iter(sorted(edges.get(root, ()))))]
        index[root] = low[root] = next(counter)
        stack.append(root)
        on.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = next(counter)
                    stack.append(child)
                    on.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                elif child in on:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                part = []
                while True:
                    member = stack.pop()
                    on.discard(member)
                    part.append(member)
                    if member == node:
                        break
                if len(part) > 1:
                    found.append(sorted(part))
    return found


def acyclic(nodes, edges):
    return not loops(nodes, edges)


def back_arrows(rooms, arrows):
    """The fewest arrows whose removal leaves no loop (exact; the loops are small)."""
    removed = set()
    for part in loops(rooms, arrows):
        inner = sorted((a, b) for a in part for b in arrows.get(a, ()) if b in part)
        for size in range(1, len(inner) + 1):
            for cut in itertools.combinations(inner, size):
                rest = {a: {b for b in arrows.get(a, ()) if b in part and (a, b) not in cut} for a in part}
                if acyclic(part, rest):
                    removed.update(cut)
                    break
            else:
                continue
            break
    return removed


def main():
    rev = sys.argv[1] if len(sys.argv) > 1 else None
    files = read_sources(rev)
    edges = include_edges(files)
    room = lambda path: os.path.dirname(path) or '.'
    rooms = sorted({room(p) for p in files})
    arrows = collections.defaultdict(set)
    for a, targets in edges.items():
        for b in targets:
            if room(a) != room(b):
                arrows[room(a)].add(room(b))
    back = back_arrows(rooms, arrows)
    down = {a: {b for b in arrows[a] if (a, b) not in back} for a in rooms}
    floor = {}

    def floor_of(r):
        if r not in floor:
            floor[r] = 1 + max((floor_of(b) for b in down[r]), default=-1)
        return floor[r]

    for r in rooms:
        floor_of(r)
    floors = max(floor.values()) + 1
    for f in range(floors - 1, -1, -1):
        print(f'floor {f}: ' + '  '.join(r for r in rooms if floor[r] == f))
    unit = lambda path: os.path.splitext(path)[0]
    unit_edges = collections.defaultdict(set)
    for a, targets in edges.items():
        for b in targets:
            if unit(a) != unit(b):
                unit_edges[unit(a)].add(unit(b))
    unit_loops = loops(sorted({unit(p) for p in files}), unit_edges)
    for a, b in sorted(back):
        lines = sum(1 for p, t in edges.items() if room(p) == a for q in t if room(q) == b)
        print(f'back up: {a} -> {b} ({lines} include lines)')
    for part in unit_loops:
        print(f'include loop of {len(part)} units: ' + ' '.join(part))
    print(f'{len(rooms)} rooms on {floors} floors, {sum(len(v) for v in arrows.values())} arrows, '
          f'{len(back)} running back up, {len(unit_loops)} include loops '
          f'({sum(len(p) for p in unit_loops)} units)')


if __name__ == '__main__':
    main()
