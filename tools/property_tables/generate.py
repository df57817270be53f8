#!/usr/bin/python3
"""Writes the constant tables of the substance library as C++ data files
under properties/data/, their declarations (properties/data/tables.h) and the
generated sections of properties/data/README.md, and stops where the tables
of one substance disagree with each other (consistency.py).

Run with the system Python and Debian's python3-iapws, python3-numpy and
python3-scipy:

    /usr/bin/python3 tools/property_tables/generate.py [--root DIR] [--check]

--check writes nothing and exits with status 1 when a file would change.
The output depends only on these packages, never on the machine: every value
goes through plain Python arithmetic and is written in a fixed form.

One module per table family; each has generate() returning
({file path: text}, [declarations], {README section: text}). The stages run
in this order (main):
1. the saturated enthalpies (saturation_enthalpy.build): every PETH table's
   values, curve and report;
2. the temperature tables (temperature_tables.generate), whose specific
   heats of the liquids and R21's vapour are built from the enthalpy
   curves of stage 1, passed on to them;
3. the saturation enthalpies' own output, and the families that stand on
   their own: saturation temperature, saturation density, the virial
   coefficient, the compressibility and the speed of sound;
4. the consistency checks (consistency.check) on the values of stages 1
   to 3 (the enthalpies, the temperature tables, the saturated densities),
   as the library reads them; the generator stops on a disagreement,
   before it writes anything. The stage also writes some of its readings
   for the library's test that its readings give the same.
"""

import argparse
import os
import sys
import time

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree

import common  # noqa: E402
import compressibility  # noqa: E402
import consistency  # noqa: E402
import saturation_density  # noqa: E402
import saturation_enthalpy  # noqa: E402
import saturation_temperature  # noqa: E402
import sound_speed  # noqa: E402
import temperature_tables  # noqa: E402
import virial_coefficient  # noqa: E402

# The families of stage 3, in the order they run.
OWN_FAMILIES = [saturation_temperature, saturation_density, virial_coefficient, compressibility, sound_speed]

HEADER = "properties/data/tables.h"
README = "properties/data/README.md"


def header(declarations):
    lines = ["// " + common.GENERATED_NOTE,
             "// The constant tables of the substance library, one object per table;",
             "// properties/table_lookup.h reads them.",
             "#pragma once",
             "",
             '#include "properties/table_lookup.h"',
             "",
             "namespace prop_data {",
             ""]
    lines += declarations
    lines += ["", "}  // namespace prop_data", ""]
    return "\n".join(lines)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.normpath(os.path.join(here, "..", "..")))
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args(argv)

    def stage(name, fn, *fn_args):
        start = time.time()
        result = fn(*fn_args)
        print("%-24s %5.1f s" % (name, time.time() - start))
        return result

    files, decls, sections = {}, [], {}

    def take(output):
        f, d, s = output
        files.update(f)
        decls.extend(d)
        sections.update(s)

    enthalpies = stage("saturation enthalpies", saturation_enthalpy.build)
    f, d, s, heats = stage("temperature_tables", temperature_tables.generate,
                           {name: curve for name, (_, curve, _) in enthalpies.items()})
    take((f, d, s))
    take(stage("saturation_enthalpy", saturation_enthalpy.generate, enthalpies))
    densities = None
    for fam in OWN_FAMILIES:
        output = stage(fam.__name__, fam.generate)
        if fam is saturation_density:
            output, densities = output[:3], output[3]
        take(output)
    files[HEADER] = header(decls)
    checked, readings = stage("consistency", consistency.check, heats, enthalpies, densities)
    sections.update(checked)
    files.update(readings)

    with open(os.path.join(args.root, README)) as fh:
        readme = fh.read()
    for name, body in sections.items():
        readme = common.replace_section(readme, name, body)
    files[README] = readme

    changed = []
    for rel, text in sorted(files.items()):
        path = os.path.join(args.root, rel)
        old = open(path).read() if os.path.exists(path) else None
        if old != text:
            changed.append(rel)
            if not args.check:
                with open(path, "w") as fh:
                    fh.write(text)
    for rel in changed:
        print(("differs: " if args.check else "written: ") + rel)
    return 1 if (args.check and changed) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
