#!/usr/bin/env python3
"""A planted change is seen: the deliverable linked once more from the same
sources with one more piece of third-party code (the CMake targets
sbom_plant_<name>) gets an SBOM with exactly one more component, the file
named for that plant, with a purl and a licence, and the deliverable depends
on it; nothing else changes.

usage: check_planted.py TREE DELIVERABLE NAME=FILE...
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "sbom"))

import document  # noqa: E402
import facts  # noqa: E402


def sbom_of(tree, name, built_file):
    """The SBOM of one file under the deliverable's name, from its link map."""
    path = os.path.join(tree, "bin", built_file)
    map_path = os.path.join(tree, "link-maps", built_file + ".map")
    deliverables, linked = facts.collect([(name, path, map_path, tree)], [ROOT, tree])
    bom = document.build("planted", "0", "test", deliverables, linked, facts.distro(), facts.distributor())
    components = {c["bom-ref"]: c for c in bom["components"]}
    depends = {d["ref"]: set(d["dependsOn"]) for d in bom["dependencies"]}
    return components, depends[document.deliverable_ref(name)]


def main():
    tree, deliverable, *plants = sys.argv[1:]
    problems = []
    base, base_depends = sbom_of(tree, deliverable, deliverable)
    for plant in plants:
        name, new_file = plant.split("=", 1)
        built = f"sbom_plant_{name}.dll"
        planted, planted_depends = sbom_of(tree, deliverable, built)
        added = sorted(set(planted) - set(base))
        lost = sorted(set(base) - set(planted))
        found = []
        if lost:
            found.append(f"{built}: the SBOM lost {lost}")
        if len(added) != 1 or planted[added[0]]["name"] != new_file:
            found.append(f"{built}: the SBOM gained {[planted[a]['name'] for a in added]}, not just {new_file}")
        else:
            component = planted[added[0]]
            if planted_depends != base_depends | {added[0]}:
                found.append(f"{built}: {deliverable} depends on {sorted(planted_depends)}")
            if not component.get("purl", "").startswith("pkg:deb/") or not component.get("licenses"):
                found.append(f"{built}: {new_file} has no Debian purl or no licence: {component}")
            if not found:
                print(f"{built}: one more component, {new_file}: {component['purl']}, "
                      f"{component['licenses'][0]['expression']}")
        problems += found
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
