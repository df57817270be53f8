#!/usr/bin/env python3
"""The code blocks of the guide a user would copy, run as the guide says.

README.md: the plate's node tables as a right run prints them.
docs/GENERATED_PROGRAM.md:
  - the install recipe (sh): its configure line is checked, not run (the
    build directory of the tests, configured already, stands in for
    build-release); the build of the target tna_package and the install
    into $HOME/tna run, HOME being a scratch folder; README.md gives the
    same three lines;
  - the CMakeLists.txt of a model program (cmake) and the commands that
    build it (sh), run in a folder holding it and examples/plate/plate.cpp;
  - the compiler command line (sh), run in the same folder (with
    -DTNA_BOUNDS_CHECK=1 when the build is not a Release build, as the
    guide says, and the sanitizers' flags when SANITIZED is 1, because a
    library built with them links only with their runtimes);
  both programs run on the files of plate_files and print the listing of
  the plate built in the tree.
docs/MODEL_DATABASE.md:
  - the Python writer and the databases of PAIR and LOOP: each file is the
    one pair_files or loop_files writes, byte for byte but the date and
    time of writing, and the program runs on it (with the analysis-case
    file of the recipe of docs/GENERATED_PROGRAM.md) to the listing of the
    file of pair_files or loop_files;
  - its lists of the global control constants are those of
    core/control_constants.h;
  - the worked example of a heater's arrays: PAIR's program with the
    guide's functions in place of its own, built with the compiler line of
    docs/GENERATED_PROGRAM.md, runs on the database of the recipe (whose
    array lists give the FLAGS words the guide names) to the temperature,
    heater power and printed line the guide shows, which meet the steady
    balance of the block with its temperature-dependent heater.
docs/CASE_DATA.md and docs/HEATERS_AND_CYCLES.md:
  - the analysis-case writer, the orbit of BATTERY and the database of
    BATTERY: the database is the one battery_files writes (but the clock),
    the program is examples/battery/battery.cpp, and it runs on the Python
    files to the listing it gives on those of battery_files; the same orbit
    written as orbital arcs and as one waveband gives the same listing; the
    writer's least file serves PAIR as write_least_acd's does;
  - the listing's node tables and the heater's line are those the guide
    prints, the steady state meets the radiator's balance and the periodic
    state ends where it starts.

  - the paragraph on a thermostat that does not lock onto the period: the
    program BATTERY with the heater's band widened as it says, built with
    the compiler line of docs/GENERATED_PROGRAM.md, runs the cycles it says
    and ends them with the failure, the battery as far apart as it says.
  - the set point that moves: PAIR's program with the guide's functions,
    built with the compiler line of docs/GENERATED_PROGRAM.md, prints the
    table and the heater's line the guide shows, and with an output every
    step keeps to the moving band as the guide says, with the hysteresis
    carried over and the plateau's energy in balance.

docs/GENERATED_PROGRAM.md, "A loop run until it settles": LOOP's program
  with the guide's EXECUTION block (and with FGENFI in it, and both with
  the stronger pump) prints the guide's line, settles in the spans it says,
  and leaves a loop whose box and radiator balance its power.

docs/PARAMETER_CASES.md:
  - the plate's parameter file runs and writes the files the guide names;
  - the plate continued by a !FINAL case ends with the singular box the
    guide names, and with its clock set back as the guide shows repeats
    the base case's results;
  - the loop's file of fluid references is read and applied without an
    error;
  - the database, the analysis-case file and the parameter file of UNIT
    are those unit_files writes (the database but the clock), the program
    is examples/unit/unit.cpp, and its CSV table is the one shown; in
    every row the tied foot has the box's base temperature, the box's two
    GL carry POWER and the mount what reaches the base.
  - a study spread over a batch system: the guide's functions split
    UNIT.PAR into tasks, its shell lines run them with xargs -P and join
    their results, which are those of one run (also with every case's
    listing and table in a file of its own).

usage: guide_test.py SOURCE_DIR BUILD_DIR BUILD_TYPE SANITIZED PLATE PLATE_FILES PAIR PAIR_FILES LOOP LOOP_FILES
                     BATTERY BATTERY_FILES UNIT UNIT_FILES
Exit status 0 when every check holds, 1 otherwise.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

from doc_checks import FAILURES, check, code_blocks, markdown_table


def commands(block):
    """The commands of a shell block, continuation lines joined."""
    return [c.strip() for c in block.replace("\\\n", " ").splitlines() if c.strip()]


def run(command, cwd, env):
    done = subprocess.run(command, shell=True, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True)
    check(done.returncode == 0, f"'{command}' in {cwd} ended with status {done.returncode}:\n{done.stdout[-3000:]}")
    return done.returncode == 0


def listing(program, files, cwd):
    """The listing of `program` run in cwd after `files` wrote the model's
    files there; page headers (which carry the clock) left out."""
    os.makedirs(cwd, exist_ok=True)
    if files:
        subprocess.run([files], cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    done = subprocess.run([program], cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    check(done.returncode == 0, f"{program} in {cwd} ended with status {done.returncode}:\n{done.stdout[-2000:]}")
    return [line for line in done.stdout.splitlines() if not re.match(r"^ [0-9 ][0-9] [A-Z][a-z]* *[0-9]{4} ", line)]


def header_names(source, macro):
    with open(os.path.join(source, "core", "control_constants.h")) as f:
        text = f.read()
    body = re.search(r"#define " + macro + r"\(X\)(.*?)\n\n", text, re.S).group(1)
    return re.findall(r"X\((\w+),", body)


def check_program_blocks(source, build, build_type, sanitized, plate, plate_files, work):
    docs = os.path.join(source, "docs")
    sh = [commands(b) for b in code_blocks(os.path.join(docs, "GENERATED_PROGRAM.md"), "sh")]
    cmake = code_blocks(os.path.join(docs, "GENERATED_PROGRAM.md"), "cmake")
    check(len(sh) == 3 and len(cmake) == 1, f"docs/GENERATED_PROGRAM.md: {len(sh)} sh and {len(cmake)} cmake blocks")
    if FAILURES:
        return
    install, model_build, compiler = sh
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home)

    # The install recipe; README.md gives the same lines.
    with open(os.path.join(source, "README.md")) as f:
        readme = [line.strip() for line in f if line.startswith("    cmake ")]
    check(all(line in readme for line in install), f"README.md lacks the install recipe {install}: {readme}")
    check(len(install) == 3 and install[0] == "cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release",
          f"install recipe {install}")
    for command in install[1:]:
        check(" build-release " in command, f"'{command}' does not use build-release")
        if not run(command.replace(" build-release ", f" {shlex.quote(build)} "), source, env):
            return
    check(os.path.exists(os.path.join(home, "tna", "lib", "cmake", "tna", "tnaConfigVersion.cmake")),
          "no tnaConfigVersion.cmake installed")

    # The model folder: its CMakeLists.txt and the plate's program.
    model = os.path.join(work, "model")
    os.makedirs(model)
    with open(os.path.join(model, "CMakeLists.txt"), "w") as f:
        f.write(cmake[0])
    shutil.copy(os.path.join(source, "examples", "plate", "plate.cpp"), model)
    if not all(run(c, model, env) for c in model_build):
        return
    check(len(compiler) == 1 and compiler[0].startswith("g++ ") and "-o plate" in compiler[0],
          f"compiler line {compiler}")
    direct = compiler[0].replace("-o plate", "-o plate_gxx")
    if build_type != "Release":
        direct += " -DTNA_BOUNDS_CHECK=1"
    if sanitized:
        # A library built with the sanitizers links only with their runtimes,
        # which the package's CMake target adds and a plain g++ line does not.
        direct += " -fsanitize=address,undefined"
    if not run(direct, model, env):
        return

    want = listing(plate, plate_files, os.path.join(work, "run-tree"))
    # README.md gives the node tables a right run of the plate prints.
    shown = markdown_table(os.path.join(source, "README.md"), "Solution")
    printed = [[m, f"{t:.0f}"] + [f"{n[k][0]:.2f}" for k in (1, 2, 3, 4)] for t, m, n in node_tables(want)]
    check(shown == printed, f"README.md shows the plate's tables {shown}, the listing has {printed}")
    check(all(n[99][0] == -270.0 for _, _, n in node_tables(want)), "deep space leaves -270 C")
    for name, program in [("CMake", os.path.join(model, "build", "plate")), ("g++", os.path.join(model, "plate_gxx"))]:
        got = listing(program, plate_files, os.path.join(work, "run-" + name))
        check(got == want, f"the plate built with the guide's {name} commands prints another listing")
    return direct, env


def check_unlocked_thermostat(source, work, compile_line, env, battery_files):
    """docs/HEATERS_AND_CYCLES.md: BATTERY with the heater's band widened as
    the guide says never settles to a periodic state; SOLCYC ends with the
    failure after MAXCYC cycles, the battery still as far apart from one
    orbit end to the next as the guide says. Built with the guide's compiler
    line against the installed library."""
    doc = os.path.join(source, "docs", "HEATERS_AND_CYCLES.md")
    with open(doc) as f:
        text = " ".join(f.read().split())
    m = re.search(r"band widened to (\S+) C and (\S+) C, leaves the battery (\S+) K apart from one orbit end to "
                  r"the next after (\d+) cycles", text)
    check(m is not None, "docs/HEATERS_AND_CYCLES.md no longer says how far the widened thermostat stays apart")
    if not m:
        return
    on, off, apart, cycles = float(m.group(1)), float(m.group(2)), float(m.group(3)), int(m.group(4))
    here = os.path.join(work, "battery-wide")
    os.makedirs(here)
    with open(os.path.join(source, "examples", "battery", "battery.cpp")) as f:
        program = f.read()
    band = '"#1", 7.0f, 9.0f,'
    check(band in program and f"const int maxcyc = {cycles};" in program,
          f"examples/battery/battery.cpp has no band 7 C to 9 C or no MAXCYC of {cycles}")
    program = program.replace(band, f'"#1", {on}f, {off}f,')
    with open(os.path.join(here, "battery.cpp"), "w") as f:
        f.write(program)
    if not run(compile_line.replace("plate.cpp", "battery.cpp").replace("-o plate_gxx", "-o battery"), here, env):
        return
    lines = listing(os.path.join(here, "battery"), battery_files, here)
    reports = [i for i, line in enumerate(lines) if line.startswith(" SOLCYC cycle number:")]
    check(len(reports) == cycles, f"the widened thermostat ran {len(reports)} cycles, the guide says {cycles}")
    if not reports:
        return
    last = float(lines[reports[-1] + 1].split("=")[1])
    check(abs(last - apart) <= 0.005, f"after the last cycle the battery is {last} K apart, the guide says {apart} K")
    check(any("SOLCYC: Failed to converge within MAXCYC" in line for line in lines),
          "the widened thermostat ends SOLCYC without its failure box")


def check_moving_set_point(source, work, compile_line, env, pair_files):
    """docs/HEATERS_AND_CYCLES.md, "A set point that moves": PAIR's program
    with the guide's four functions, built with the compiler line of
    docs/GENERATED_PROGRAM.md, runs on PAIR's files to the table and the
    heater's line that the guide shows. The same program with an output
    every 10 s keeps the block as close to the moving band as the guide
    says, swings it across the band on the plateau (the hysteresis carried
    from step to step, where a thermostat started afresh at each step would
    hold it at the band's lower edge), counts a switch at every step the
    heater is on at either end, and its on-time gives on the plateau the heat
    the block loses and stores, as the guide reckons it."""
    doc = os.path.join(source, "docs", "HEATERS_AND_CYCLES.md")
    with open(doc) as f:
        text = f.read()
    m = re.search(r"^### A set point that moves\n(.*?)^## ", text, re.M | re.S)
    check(m is not None, "docs/HEATERS_AND_CYCLES.md has no section \"A set point that moves\"")
    if not m:
        return
    section = m.group(1)
    flat = " ".join(section.split())
    blocks = re.findall(r"^```cpp\n(.*?)^```", section, re.M | re.S)
    printed = re.findall(r"^```text\n(.*?)\n```", section, re.M | re.S)
    changed = cpp_functions(blocks[0]) if len(blocks) == 1 else {}
    with open(os.path.join(source, "examples", "pair", "pair.cpp")) as f:
        program = f.read()
    own = cpp_functions(program)
    replaced = sorted(changed) == ["EXECTN", "IN0001", "V10001", "V20001"] and len(printed) == 1
    check(replaced, f"the guide replaces the functions {sorted(changed)} of examples/pair/pair.cpp, "
                    f"and shows {len(printed)} lines of the heater")
    if not replaced:
        return
    for name, body in changed.items():
        program = program.replace(own[name], body)
    program = program.replace("#include <algorithm>\n", "#include <algorithm>\n#include <cstdio>\n")
    every_step = program.replace("GLOR.OUTINT = 500.0f;", "GLOR.OUTINT = 10.0f;").replace(
        'duty cycle %.3f\\n", ton, duty);', 'duty cycle %.3f, %d switches\\n", ton, duty, nswtch);')
    check(every_step.count("OUTINT = 10.0f") == 1 and "switches" in every_step,
          "the guide's EXECUTION block no longer sets OUTINT = 500 and prints the on-time and duty cycle")
    here = os.path.join(work, "ramp")
    os.makedirs(here)
    for name, source_text in [("ramp", program), ("ramp10", every_step)]:
        with open(os.path.join(here, name + ".cpp"), "w") as f:
            f.write(source_text)
        if not run(compile_line.replace("plate.cpp", name + ".cpp").replace("-o plate_gxx", "-o " + name), here, env):
            return

    def setpoint(t):
        return 25.0 + 25.0 * min(t, 2500.0) / 2500.0

    lines = listing(os.path.join(here, "ramp"), pair_files, os.path.join(here, "run"))
    shown = markdown_table(doc, "Time (s)")
    got = [[f"{t:.0f}", f"{setpoint(t):.2f}", f"{n[1][0]:.2f}", f"{n[1][1]:.2f}"] for t, _, n in node_tables(lines)]
    check(shown == got, f"docs/HEATERS_AND_CYCLES.md shows the ramp {shown}, the listing has {got}")
    check(printed[0] in lines, f"the ramp's listing lacks the guide's line {printed[0]!r}")

    lines = listing(os.path.join(here, "ramp10"), pair_files, os.path.join(here, "run10"))
    steps = {t: n[1][:2] for t, _, n in node_tables(lines)}  # by time: the second start at 2500 s once
    times = sorted(steps)
    caught = next(t for t in times if steps[t][0] >= setpoint(t) - 1.0)
    apart = max(max(setpoint(t) - 1.0 - steps[t][0], steps[t][0] - setpoint(t) - 1.0, 0.0)
                for t in times if t >= caught)
    said = re.search(r"stays within (\S+) K of the moving band", flat)
    check(said is not None and f"{apart:.2f}" == said.group(1),
          f"the block strays {apart:.3f} K from the band, the guide says {said and said.group(1)}")
    plateau = [t for t in times if t >= 2500.0]
    swing = [steps[t][0] for t in plateau]
    check(min(swing) <= 49.5 and max(swing) >= 50.5, f"on the plateau the block keeps to {min(swing)}..{max(swing)} C")
    line = next((x for x in lines if x.startswith(" BLOCK HEATER:")), "")
    m = re.match(r" BLOCK HEATER: on for (\S+) s from 2500 s to 5000 s, duty cycle (\S+), (\d+) switches$", line)
    check(m is not None, f"the every-step program prints {line!r}")
    if not m:
        return
    ton, duty, switches = float(m.group(1)), float(m.group(2)), int(m.group(3))
    # A step counts whole when the heater is on at both its ends, half when
    # at one of them (the trapezoid applies half the power of each end), and
    # a switch when the heater is on at either end; the steps on at their
    # end are those whose output shows the heater's power.
    on_steps = sum(1 for a, b in zip(plateau, plateau[1:]) if steps[b][1] > 0.0)
    check(switches >= on_steps and ton == 5.0 * round(ton / 5.0) and f"{ton / 2500.0:.3f}" == f"{duty:.3f}",
          f"{switches} switches and {ton} s on in {on_steps} steps on at their end, duty cycle {duty}")
    loss = sum(0.25 * (steps[a][0] + steps[b][0]) * (b - a) for a, b in zip(plateau, plateau[1:]))
    stored = 500.0 * (steps[plateau[-1]][0] - steps[plateau[0]][0])
    # The on-time times the power is the heat the steps applied: what the
    # block lost and stored, to the rounding of the printed temperatures.
    check(abs(40.0 * ton - loss - stored) <= 0.001 * 40.0 * ton,
          f"the heater gives {40.0 * ton} J on the plateau, the block loses {loss} J and stores {stored} J")
    reckoned = re.search(r"0\.5 W/K × (\S+) C \(its mean\).*?The heater's (\S+) kJ \(40 W for (\S+) s\) cover that "
                         r"loss over the 2500 s \((\S+) kJ\) and the (\S+) kJ", flat)
    want = (f"{loss / 0.5 / 2500.0:.1f}", f"{40.0 * ton / 1000.0:.1f}", f"{ton:.0f}", f"{loss / 1000.0:.1f}",
            f"{stored / 1000.0:.2f}")
    check(reckoned is not None and reckoned.groups() == want,
          f"the guide reckons the plateau {reckoned and reckoned.groups()}, the run gives {want}")


def check_thermostat_steps(source, work, compile_line, env, pair_files):
    """docs/HEATERS_AND_CYCLES.md, "How long a step a thermostat allows":
    the ramp's program of "A set point that moves" (PAIR's with the guide's
    four functions), built with the compiler line of
    docs/GENERATED_PROGRAM.md with its step controls, its band and its
    routine taken from the environment and the block's temperature noted
    after every accepted step, runs each cell of the guide's table to the
    distance from the moving band printed there; the figures the text
    derives (the block's fastest rate, the steps its bands allow, a tenth of
    the eclipse, the bound that DTPMAX at half the band keeps) follow from
    the model and the table; and SLGEAR, which places the thermostat's
    switches, runs every DTMAX of the table with either band and keeps the
    block as close to its band as the guide says."""
    doc = os.path.join(source, "docs", "HEATERS_AND_CYCLES.md")
    with open(doc) as f:
        text = f.read()
    m = re.search(r"^### A set point that moves\n(.*?)^## ", text, re.M | re.S)
    steps = re.search(r"^#### How long a step a thermostat allows\n(.*?)^## ", text, re.M | re.S)
    check(m is not None and steps is not None,
          "docs/HEATERS_AND_CYCLES.md lacks \"How long a step a thermostat allows\"")
    if m is None or steps is None:
        return
    blocks = re.findall(r"^```cpp\n(.*?)^```", m.group(1), re.M | re.S)
    with open(os.path.join(source, "examples", "pair", "pair.cpp")) as f:
        program = f.read()
    own = cpp_functions(program)
    for name, body in cpp_functions(blocks[0]).items():
        program = program.replace(own[name], body)
    # The step controls, the band's half width and the routine from the
    # environment; the block's temperature after every accepted step.
    controls = ("  GLOR.DTMAX = 10.0f;\n  GLOR.DTPMAX = 1.0f;\n  GLOR.DTROCA = 1.0f;\n", "  SLCRNC();\n",
                '"#1", 24.0f, 26.0f,', "setpt - 1.0f, setpt + 1.0f,", "  GLOI.STEPCT = GLOI.STEPCT + 1;\n")
    check(all(program.count(c) >= 1 for c in controls),
          "the ramp's program no longer sets DTMAX 10, DTPMAX 1, DTROCA 1 and the band of 2 K as the guide says")
    if FAILURES:
        return
    program = program.replace(controls[0], "  GLOR.DTMAX = std::atof(std::getenv(\"DTMAX\"));\n"
                              "  GLOR.DTIMEI = GLOR.DTMAX;\n"
                              "  GLOR.DTPMAX = std::atof(std::getenv(\"DTPMAX\"));\n"
                              "  GLOR.DTROCA = std::atof(std::getenv(\"DTROCA\"));\n")
    program = program.replace(controls[1], "  if (std::getenv(\"GEAR\")) SLGEAR(); else SLCRNC();\n")
    program = program.replace(controls[2], '"#1", 25.0 - std::atof(std::getenv("HALF")), '
                                           '25.0 + std::atof(std::getenv("HALF")),')
    program = program.replace(controls[3], 'setpt - std::atof(std::getenv("HALF")), '
                                           'setpt + std::atof(std::getenv("HALF")),')
    program = program.replace(controls[4], controls[4] + '  std::printf(" STEP %.6f %.9f\\n", GLOR.TIMEN, '
                                                         'gar_thermalnodetemps(1));\n')
    program = program.replace("#include <algorithm>\n", "#include <algorithm>\n#include <cstdio>\n#include <cstdlib>\n")
    here = os.path.join(work, "thermostat-steps")
    os.makedirs(here)
    with open(os.path.join(here, "steps.cpp"), "w") as f:
        f.write(program)
    if not run(compile_line.replace("plate.cpp", "steps.cpp").replace("-o plate_gxx", "-o steps"), here, env):
        return
    subprocess.run([pair_files], cwd=here, check=True, stdout=subprocess.DEVNULL)

    def setpoint(t):
        return 25.0 + 25.0 * min(t, 2500.0) / 2500.0

    def strays(half, dtmax, dtpmax, dtroca, gear=False):
        """How far the block strays from its band, and whether a box ended the run."""
        variables = dict(os.environ, HALF=str(half), DTMAX=str(dtmax), DTPMAX=str(dtpmax), DTROCA=str(dtroca))
        if gear:
            variables["GEAR"] = "1"
        done = subprocess.run([os.path.join(here, "steps")], cwd=here, env=variables, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
        at = [tuple(float(v) for v in line.split()[1:]) for line in done.stdout.splitlines()
              if line.startswith(" STEP ")]
        caught = next((t for t, temp in at if temp >= setpoint(t) - half), None)
        if caught is None:
            return None, done.returncode
        return max(max(setpoint(t) - half - temp, temp - setpoint(t) - half, 0.0)
                   for t, temp in at if t >= caught), done.returncode

    flat = " ".join(steps.group(1).split())
    shown = markdown_table(doc, "Band, step controls")
    widths = [float(c.strip().split()[0]) for c in re.search(r"\| Band, step controls \|(.*)\|", text).group(1)
              .replace("`DTMAX`", "").split("|")]
    check(len(shown) == 6, f"the thermostat's table has {len(shown)} rows")
    distances = {}
    for cells in shown:
        row = re.fullmatch(r"(\S+) K, `DTPMAX` (?:and `DTROCA` off \(1\.0E10\)|(\S+) K, `DTROCA` (\S+) K)", cells[0])
        check(row is not None, f"row {cells[0]!r} of the thermostat's table")
        if row is None:
            continue
        half = float(row.group(1)) / 2.0
        dtpmax = float(row.group(2)) if row.group(2) else 1.0e10
        dtroca = float(row.group(3)) if row.group(3) else 1.0e10
        got = []
        for dtmax in widths:
            distance, status = strays(half, dtmax, dtpmax, dtroca)
            check(status == 0, f"{cells[0]}, DTMAX {dtmax}: the run ended with status {status}")
            got.append("-" if distance is None else f"{distance:.3f}")
        distances[cells[0]] = [float(g) for g in got if g != "-"]
        check(got == cells[1:], f"{cells[0]}: the block strays {got} K from its band, the guide says {cells[1:]}")

    # The figures of the text, from the model: 40 W heater, 0.5 W/K to 0 C,
    # 500 J/K, the heater on at 24 C; the eclipse from 3600 s to 5340 s.
    rate = (40.0 - 0.5 * 24.0) / 500.0
    said = re.search(r"runs at up to (\S+) K/s .*? its band of 2 K allows steps of (\d+) s, a band of 0\.5 K steps of "
                     r"(\d+) s", flat)
    check(said is not None and said.groups() == (f"{rate:.3f}", f"{2.0 / rate:.0f}", f"{0.5 / rate:.0f}"),
          f"the guide gives the rate and steps {said and said.groups()}, the model {rate:.3f} K/s")
    tenth = re.search(r"(\d+) s for the eclipse", flat)
    check(tenth is not None and tenth.group(1) == f"{(5340.0 - 3600.0) / 10.0:.0f}",
          f"a tenth of the eclipse is {(5340.0 - 3600.0) / 10.0} s, the guide says {tenth and tenth.group(1)}")
    off = distances.get("2 K, `DTPMAX` and `DTROCA` off (1.0E10)", [])
    check(bool(off) and off[-1] > 2.0 * 2.0,
          f"at the longest step the block strays {off[-1:]} K, not over twice its band")
    within = re.search(r"keeps the block within (\S+) K of its band", flat)
    half_rows = [v for k, v in distances.items() if re.search(r"`DTPMAX` (0\.5|0\.25) K", k)]
    check(within is not None and len(half_rows) == 2 and max(max(r) for r in half_rows) <= float(within.group(1)),
          f"with DTPMAX at half the band the block strays up to {[max(r) for r in half_rows]} K, the guide says "
          f"{within and within.group(1)}")
    gear = re.search(r"`SLGEAR` keeps within (\S+) K of the moving band at every `DTMAX` of the table, with either "
                     r"band and whatever `DTPMAX` is", flat)
    check(gear is not None, "the guide no longer says how close SLGEAR keeps the block to its band")
    if gear:
        worst = 0.0
        for width in sorted({float(k.split()[0]) for k in distances}):
            for dtmax in widths:
                distance, status = strays(width / 2.0, dtmax, 1.0e10, 1.0e10, gear=True)
                check(status == 0 and distance is not None,
                      f"SLGEAR with the band of {width} K and DTMAX {dtmax} s ended with status {status}")
                worst = max(worst, distance or 0.0)
        check(f"{worst:.3f}" == gear.group(1), f"SLGEAR strays up to {worst:.3f} K, the guide says {gear.group(1)}")


def cpp_functions(text):
    """{name: text} of the functions of a program, each from its line
    "void NAME(" (or "[[noreturn]] void NAME(") to its closing brace in
    column 1."""
    return {m.group(1): m.group(0)
            for m in re.finditer(r"^(?:\[\[noreturn\]\] )?void (\w+)\(.*?^}\n", text, re.M | re.S)}


def build_worked_example(source, work, section, name, example, replaced_functions, compile_line, env,
                         headers=("cstdio",), edit=None):
    """A worked example of the guides, built as a user would: the Python
    blocks of docs/GENERATED_PROGRAM.md and docs/MODEL_DATABASE.md run in
    work/<name> (they write the database and the least .acd file of model
    NAME), the section's C++ functions take the place of those of
    examples/EXAMPLE/EXAMPLE.cpp, the model is renamed NAME and the program
    is built with the guide's compiler line and run (the program first
    includes HEADERS, and EDIT, when given, changes its text). Returns the blocks'
    namespace, the folder and the listing's lines (None, a failure recorded,
    when the section does not replace exactly REPLACED_FUNCTIONS or the
    build fails)."""
    here = os.path.join(work, name.lower())
    os.makedirs(here)
    os.chdir(here)
    ns = {}
    for doc_name in ("GENERATED_PROGRAM.md", "MODEL_DATABASE.md"):
        for block in document_blocks(source, doc_name, "python"):
            exec(block, ns)
    ns["write_least_acd"](f"{name}.acd")
    os.chdir(work)
    changed = cpp_functions(re.findall(r"^```cpp\n(.*?)^```", section, re.M | re.S)[0])
    with open(os.path.join(source, "examples", example, f"{example}.cpp")) as f:
        program = f.read()
    own = cpp_functions(program)
    replaced = sorted(changed) == replaced_functions and set(changed) <= set(own)
    check(replaced, f"the guide replaces the functions {sorted(changed)} of examples/{example}/{example}.cpp")
    if not replaced:
        return ns, here, None
    for function, body in changed.items():
        program = program.replace(own[function], body)
    program = program.replace(f'"{example.upper():<24}"', f'"{name:<24}"')
    program = program.replace("#include <algorithm>\n",
                              "#include <algorithm>\n" + "".join(f"#include <{h}>\n" for h in headers))
    if edit:
        program = edit(program)
    program_name = name.lower()
    with open(os.path.join(here, f"{program_name}.cpp"), "w") as f:
        f.write(program)
    built = run(compile_line.replace("plate.cpp", f"{program_name}.cpp").replace("-o plate_gxx", f"-o {program_name}"),
                here, env)
    return ns, here, listing(os.path.join(here, program_name), None, here) if built else None


def doc_section(source, name, heading):
    """The section of docs/NAME from its heading line HEADING to the next
    heading of its level or a higher one (the end of the file when there
    is none); None, a failure recorded, when the guide has no such
    section."""
    with open(os.path.join(source, "docs", name)) as f:
        text = f.read()
    at = text.find(heading + "\n")
    check(at >= 0, f"docs/{name} has no section \"{heading.lstrip('# ')}\"")
    if at < 0:
        return None
    level = heading.index(" ")
    end = re.search(r"^#{1,%d} " % level, text[at + len(heading):], re.M)
    return text[at:] if end is None else text[at:at + len(heading) + end.start() - 1]


def check_array_example(source, work, compile_line, env):
    """docs/MODEL_DATABASE.md, "Worked example: a heater's arrays": the
    database of the recipe and PAIR's program changed as the guide says,
    built with the guide's compiler line against the installed library."""
    doc = os.path.join(source, "docs", "MODEL_DATABASE.md")
    with open(doc) as f:
        text = f.read()
    section = text[text.index("## Worked example: a heater's arrays"):]
    ns, here, lines = build_worked_example(source, work, section, "PAIRHTR", "pair",
                                           ["EXECTN", "IN0001", "MAIN__", "V10001"], compile_line, env)

    flat = " ".join(section.split())
    m = re.search(r"set `FLAGS` words 18, 19 and 20 to (\d+), (\d+) and (\d+)", flat)
    lists = ns["pairhtr"]["lists"]
    counts = (len(lists[55][1]), len(lists[52][1]), len(lists[60][1]))
    check(m is not None and tuple(int(g) for g in m.groups()) == counts,
          f"docs/MODEL_DATABASE.md names other FLAGS words 18 to 20 than the arrays' lists give, {counts}")
    if lines is None:
        return

    tables = node_tables(lines)
    shown = re.search(r"holds the block at (\S+) C with a `QI` of (\S+) W", flat)
    printed = re.findall(r"^```text\n(.*?)\n```", section, re.M | re.S)
    found = len(tables) == 1 and shown is not None and len(printed) == 1
    check(found, f"PAIRHTR prints {len(tables)} node tables; the guide shows its result: {shown is not None}")
    if not found:
        return
    block_t, block_qi = tables[0][2][1][:2]
    check([f"{block_t:.2f}", f"{block_qi:.2f}"] == list(shown.groups()),
          f"the block is at {block_t} C with QI {block_qi} W, the guide says {shown.groups()}")
    check(printed[0] in lines, f"PAIRHTR does not print the guide's line {printed[0]!r}")
    line = re.match(r" POWER AT (\S+) C: (\S+) W$", printed[0])
    if line:
        t, power = float(line.group(1)), float(line.group(2))
        # The block loses 0.5 T to the sink at 0 C and gets 0.8 (20 - 0.1 T).
        check(abs(t - 16.0 / 0.58) <= 0.002 and abs(power - (20.0 - 0.1 * t)) <= 0.001,
              f"the block at {t} C with the power {power} W is not the balance T = 16 / 0.58 C")
        check(abs(block_qi - 0.8 * power) <= 0.006, f"QI {block_qi} W is not the factor 0.8 of {power} W")


def check_open_line(source, work, compile_line, env):
    """docs/MODEL_DATABASE.md, "Worked example: an open line": the guide's
    Python writes LINE.MDB, examples/loop/loop.cpp with the guide's four
    functions and the model name LINE, built with the compiler line of
    docs/GENERATED_PROGRAM.md, runs on it to the table and the flows the
    guide shows; every link carries the source's flow, the outlet holds its
    state, the water leaves with the block's power and the block sits its
    power over the conductor above the node it heats, as the guide
    reckons."""
    doc = os.path.join(source, "docs", "MODEL_DATABASE.md")
    section = doc_section(source, "MODEL_DATABASE.md", "## Worked example: an open line")
    if section is None:
        return
    ns, here, lines = build_worked_example(source, work, section, "LINE", "loop",
                                           ["EXECTN", "IN0001", "MAIN__", "OUTPUT"], compile_line, env)
    if lines is None:
        return

    tables = node_tables(lines)
    check(len(tables) == 5 and tables[-1][0] == 600.0, f"LINE prints {len(tables)} node tables")
    if not tables:
        return
    last = tables[-1][2]
    shown = markdown_table(doc, "LINE node")
    # Node, T and, for the fluid nodes, P and FE (the block's other figure is its QI).
    printed = [[str(node), f"{v[0]:.2f}"] + ([f"{x:.2f}" for x in v[1:3]] if node != 100 else ["", ""])
               for node, v in last.items()]
    check([[row[0]] + row[2:] for row in shown] == printed,
          f"docs/MODEL_DATABASE.md shows the line {shown}, the listing has {printed}")
    flows = [x for x in lines if x.startswith(" FLOWS (KG/S):")]
    shown_flows = re.findall(r"^```text\n(.*?)\n```", section, re.M | re.S)
    check(len(flows) == 5 and shown_flows == [flows[-1]], f"the flows {flows[-1:]}, the guide {shown_flows}")
    if len(flows) != 5 or len(last) != 6:
        return
    # The database's source: 0.01 kg/s at 20 C into node 1; the outlet
    # holds 2 bar and 20 C; the block's 200 W reach node 3 through 10 W/K.
    source_flow = ns["line"]["lists"][210][1][0]
    power, conductor = ns["line"]["lists"][6][1][0], ns["line"]["lists"][14][1][0]
    for line in flows:
        check(all(abs(float(x) - source_flow) <= 5e-7 for x in line.split(":")[1].split()),
              f"a link does not carry the source's {source_flow} kg/s: {line}")
    check(last[5][:2] == [20.0, 200000.0], f"the outlet does not hold its state: {last[5]}")
    check(all(last[k][1] > last[k + 1][1] for k in range(1, 5)), "the pressures do not fall along the line")
    carried = source_flow * (last[4][2] - last[1][2])
    said = re.search(r"(\S+) kg/s × \((\S+) - (\S+)\) J/kg = (\S+) W \(the block, (\S+) K above node 3",
                     " ".join(section.split()))
    want = (f"{source_flow}", f"{last[4][2]:.2f}", f"{last[1][2]:.2f}", f"{carried:.2f}",
            f"{last[100][0] - last[3][0]:.2f}")
    check(said is not None and said.groups() == want, f"the guide reckons {said and said.groups()}, the listing {want}")
    check(abs(carried - power) <= 0.1 and abs((last[100][0] - last[3][0]) - power / conductor) <= 0.01,
          f"the water carries {carried} W of the block's {power} W")


def check_settling_loop(source, work, compile_line, env):
    """docs/GENERATED_PROGRAM.md, "A loop run until it settles": LOOP's
    program with the guide's EXECUTION block, built with the guide's
    compiler line on the guide's LOOP database, prints the line the guide
    shows and the node table of a settled loop: the box gives its power to
    the coolant and the radiator as much to space. The same block with
    FGENFI, and both with the guide's stronger pump, settle in the spans the
    guide says, to a loop in the same balance."""
    section = doc_section(source, "GENERATED_PROGRAM.md", "### A loop run until it settles")
    if section is None:
        return
    flat = " ".join(section.split())
    printed = re.findall(r"^```text\n(.*?)\n```", section, re.M | re.S)
    fgenfi = re.search(r"with `FGENFI` in place of `FLTNTS` settles as well, in (\d+) spans", flat)
    fast = re.search(r"LOOP with a pump ten times as strong \(the statement `(.*?)` first in the block\) settles in "
                     r"(\d+) spans under `FLTNTS` and in (\d+) under `FGENFI`", flat)
    check(len(printed) == 1 and fgenfi is not None and fast is not None,
          "the guide no longer shows what the settling loop prints")
    if len(printed) != 1 or fgenfi is None or fast is None:
        return
    headers = ("cmath", "cstdio", "vector")
    to_fgenfi = lambda p: p.replace("    FLTNTS();\n", "    FGENFI();\n")
    pump_first = lambda p: p.replace("void EXECTN() {\n", "void EXECTN() {\n  " + fast.group(1) + "\n", 1)
    for name, edit, spans_said in [("FLTNTS", None, None), ("FGENFI", to_fgenfi, fgenfi.group(1)),
                                   ("FLTNTS-FAST", pump_first, fast.group(2)),
                                   ("FGENFI-FAST", lambda p: pump_first(to_fgenfi(p)), fast.group(3))]:
        folder = os.path.join(work, "settling-" + name.lower())
        os.makedirs(folder)
        ns, here, lines = build_worked_example(source, folder, section, "LOOP", "loop", ["EXECTN"], compile_line,
                                               env, headers, edit)
        if lines is None:
            return
        settled = [i for i, x in enumerate(lines) if x.startswith(" SETTLED AT ")]
        check(len(settled) == 1, f"{name}: the settling loop prints {len(settled)} lines SETTLED AT")
        if len(settled) != 1:
            return
        # The node table after it (OUTPUTS called from EXECUTION, its
        # header without a routine): node number, then the values.
        n = {}
        for line in lines[settled[0] + 1:]:
            fields = line.split()
            if len(fields) > 2 and fields[0].isdigit() and re.fullmatch(r"-?\d+\.\d+", fields[-1]):
                n[int(fields[0])] = [float(x) for x in fields if re.fullmatch(r"-?\d+\.\d+", x)]
        check(sorted(n) == list(range(1, 11)) + [100, 999], f"{name}: the settled loop's table has nodes {sorted(n)}")
        if sorted(n) != list(range(1, 11)) + [100, 999]:
            return
        settled = [lines[settled[0]]]
        if name == "FLTNTS":
            check(settled == printed, f"the settling loop prints {settled}, the guide shows {printed}")
        else:
            spans = re.search(r"AFTER (\d+) SPANS", settled[0])
            check(spans is not None and spans.group(1) == spans_said,
                  f"{name}: the loop prints {settled[0]!r}, the guide says {spans_said} spans")
        # The box (node 100) gives its power over four GL of 25 W/K to the
        # cold plate (2 to 5); the radiator (6 to 9) as much through four
        # GR of 0.25 m2 to deep space (999); two decimals printed.
        box = re.search(r"the box at (\S+) C gives its", flat)
        check(name.endswith("FAST") or (box is not None and box.group(1) == f"{n[100][0]:.2f}"),
              f"{name}: the settled box is at {n[100][0]} C, the guide says {box and box.group(1)}")
        power = ns["loop"]["lists"][48][1][0]
        to_coolant = 25.0 * sum(n[100][0] - n[i][0] for i in range(2, 6))
        to_space = 5.6704e-8 * 0.25 * sum((n[i][0] + 273.15) ** 4 - (n[999][0] + 273.15) ** 4 for i in range(6, 10))
        check(abs(to_coolant - power) <= 0.5 and abs(to_space - power) <= 0.5,
              f"{name}: the settled box gives {to_coolant} W, the radiator {to_space} W, of {power} W")


def check_database_blocks(source, examples, work):
    """examples: (name, program, its _files program) of the worked examples."""
    docs = os.path.join(source, "docs")
    ns = {}
    for block in code_blocks(os.path.join(docs, "GENERATED_PROGRAM.md"), "python"):
        exec(block, ns)

    written = os.path.join(work, "written")
    os.makedirs(written)
    os.chdir(written)
    for block in code_blocks(os.path.join(docs, "MODEL_DATABASE.md"), "python"):
        exec(block, ns)
    check(ns["GLOI_NAMES"] == header_names(source, "TNA_GLOI_LIST"), "GLOI_NAMES differ from core/control_constants.h")
    check(ns["GLOR_NAMES"] == header_names(source, "TNA_GLOR_LIST"), "GLOR_NAMES differ from core/control_constants.h")

    for name, program, files in examples:
        here = os.path.join(written, name)
        os.makedirs(here)
        os.rename(os.path.join(written, name + ".MDB"), os.path.join(here, name + ".MDB"))
        ns["write_least_acd"](os.path.join(here, name + ".acd"))
        reference = os.path.join(work, name + "-files")
        want = listing(program, files, reference)
        with open(os.path.join(here, name + ".MDB"), "rb") as f:
            mine = f.read()
        with open(os.path.join(reference, name + ".MDB"), "rb") as f:
            theirs = f.read()
        check(len(mine) == len(theirs) and without_clock(mine) == without_clock(theirs),
              f"the Python writer's {name}.MDB ({len(mine)} bytes) is not that of {files} ({len(theirs)} bytes)")
        check(listing(program, None, here) == want, f"{name} on the Python writer's files prints another listing")
    os.chdir(work)


def without_clock(data):
    """A database's bytes without the date and time of its first record."""
    return data[:4 + 44] + data[4 + 69:]


def document_blocks(source, name, language):
    return code_blocks(os.path.join(source, "docs", name), language)


def node_tables(lines):
    """(time, module, {node: [values as printed]}) of every node table."""
    tables = []
    for line in lines:
        m = re.match(r"\s+TIMEN =\s+(\S+)\s+MODULE (\S+)", line)
        if m:
            tables.append((float(m.group(1)), m.group(2), {}))
            continue
        fields = line.split()
        if tables and len(fields) > 2 and fields[0].isdigit() and re.fullmatch(r"-?\d+\.\d+", fields[-1]):
            numbers = []
            for field in reversed(fields):
                if not re.fullmatch(r"-?\d+\.\d+", field):
                    break
                numbers.insert(0, float(field))
            tables[-1][2][int(fields[0])] = numbers
    return tables


def check_battery_blocks(source, work, battery, battery_files, pair, pair_files):
    """The analysis-case and heater guides on the worked example BATTERY."""
    ns = {}
    written = os.path.join(work, "battery-written")
    os.makedirs(written)
    os.chdir(written)
    for name in ("MODEL_DATABASE.md", "CASE_DATA.md", "HEATERS_AND_CYCLES.md"):
        for block in document_blocks(source, name, "python"):
            exec(block, ns)
    cpp = [b for b in document_blocks(source, "HEATERS_AND_CYCLES.md", "cpp") if "model BATTERY" in b]
    with open(os.path.join(source, "examples", "battery", "battery.cpp")) as f:
        check(cpp == [f.read()], "the program of docs/HEATERS_AND_CYCLES.md is not examples/battery/battery.cpp")

    reference = os.path.join(work, "battery-files")
    want = listing(battery, battery_files, reference)
    with open(os.path.join(reference, "BATTERY.MDB"), "rb") as f:
        theirs = f.read()
    with open("BATTERY.MDB", "rb") as f:
        mine = f.read()
    check(without_clock(mine) == without_clock(theirs), "the guide's BATTERY.MDB is not that of battery_files")
    for acd in ("BATTERY.acd", "BATTERY-arcs.acd", "BATTERY-bands.acd"):
        here = os.path.join(work, "battery-" + acd)
        os.makedirs(here)
        shutil.copy("BATTERY.MDB", here)
        shutil.copy(acd, os.path.join(here, "BATTERY.acd"))
        check(listing(battery, None, here) == want, f"BATTERY on the guide's {acd} prints another listing")

    # The least file of the writer serves as write_least_acd's does.
    least = os.path.join(work, "pair-least")
    pair_want = listing(pair, pair_files, os.path.join(work, "pair-reference"))
    os.makedirs(least)
    shutil.copy(os.path.join(work, "pair-reference", "PAIR.MDB"), least)
    ns["write_acd"](os.path.join(least, "PAIR.acd"), {})
    check(listing(pair, None, least) == pair_want, "PAIR with write_acd's least file prints another listing")

    # The guide's numbers.
    doc = os.path.join(source, "docs", "HEATERS_AND_CYCLES.md")
    tables = node_tables(want)
    printed = [[m, f"{t:.0f}", f"{n[1][0]:.2f}", f"{n[1][1]:.2f}", f"{n[2][0]:.2f}", f"{n[2][3]:.2f}"]
               for t, m, n in tables]
    shown = markdown_table(doc, "Solution")
    check(shown == printed, f"docs/HEATERS_AND_CYCLES.md shows the results {shown}, the listing has {printed}")
    texts = [[line.rstrip() for line in b.splitlines()] for b in document_blocks(source, "HEATERS_AND_CYCLES.md", "text")]
    heater = [line for line in want if "BATTERY HEATER:" in line]
    shown_heater = [t for t in texts if t and "BATTERY HEATER:" in t[0]]
    check(shown_heater == [heater], f"the heater's line of the guide is not the listing's {heater}")
    stripped = [line.rstrip() for line in want]
    cycles = [t for t in texts if t and t[0].startswith(" SOLCYC cycle number:")]
    check(len(cycles) == 1, f"docs/HEATERS_AND_CYCLES.md shows {len(cycles)} cycle reports")
    cycle = cycles[0] if cycles else []
    check(any(stripped[i:i + len(cycle)] == cycle for i in range(len(stripped))),
          f"the listing has no cycle report {cycle}")
    if len(tables) == 8:
        steady, start, end = tables[0][2], tables[1][2], tables[-1][2]
        battery_t, heater_w, radiator_t = steady[1][0], steady[1][1], steady[2][0]
        lost = 0.5 * (battery_t - radiator_t)
        radiated = 0.15 * 5.6704e-8 * ((radiator_t + 273.15) ** 4 - 3.15 ** 4)
        check(battery_t == 8.0 and abs(heater_w - (lost - 2.0)) < 0.01 and abs(40.0 + lost - radiated) < 0.1,
              f"the steady state {steady} does not hold the battery at 8 C in balance")
        check(abs(start[1][0] - end[1][0]) <= 0.01 and abs(start[2][0] - end[2][0]) <= 0.02,
              f"the orbit after SOLCYC is not periodic: {start} to {end}")
    os.chdir(work)


def check_parameter_blocks(source, work, unit, unit_files, plate, plate_files, loop, loop_files):
    """The parameter-case guide on the plate and on the worked example UNIT."""
    doc = "PARAMETER_CASES.md"
    texts = document_blocks(source, doc, "text")
    plate_cases = [b for b in texts if b.startswith("$PARAMETERS") and "CHECK" not in b and "!FINAL" not in b]
    continued = [b for b in texts if b.startswith("$PARAMETERS") and "!FINAL = 'Continued'" in b]
    loop_cases = [b for b in texts if b.startswith("$PARAMETERS, CHECK")]
    unit_cases = [b for b in texts if b.startswith("# Parameter cases of UNIT")]
    tables = [b for b in texts if b.startswith("Parameter case number,")]
    check(len(plate_cases) == 1 and len(continued) == 2 and len(loop_cases) == 1 and len(unit_cases) == 1
          and len(tables) == 1,
          f"docs/{doc}: {len(plate_cases)} plate, {len(continued)} continued plate, {len(loop_cases)} loop, "
          f"{len(unit_cases)} UNIT parameter files, {len(tables)} tables")
    if FAILURES:
        return
    here = os.path.join(work, "plate-cases")
    os.makedirs(here)
    subprocess.run([plate_files], cwd=here, check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(here, "PLATE.PAR"), "w") as f:
        f.write(plate_cases[0])
    listing(plate, None, here)
    for name in ("PLATE_PAR0000_ORIGINAL.out", "PLATE_PAR0001_Better-joint.out", "PLATE_PAR0002_Short.out",
                 "PLATE_PAR.csv"):
        check(os.path.exists(os.path.join(here, name)), f"the plate's parameter cases wrote no {name}")

    # The plate continued by a !FINAL case: as it stands, the fatal box of
    # its steady state without heat; with the clock set back, the base
    # case's results again (the edge strip at 43.72 C with its 25 W).
    for k, cases in enumerate(continued):
        here = os.path.join(work, f"plate-continued-{k}")
        os.makedirs(here)
        subprocess.run([plate_files], cwd=here, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(here, "PLATE.PAR"), "w") as f:
            f.write(cases)
        done = subprocess.run([plate], cwd=here, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        singular = "Singular submatrix encountered - run aborted" in done.stdout
        printed = node_tables(done.stdout.splitlines())
        if "CHANGE TIMEO" not in cases:
            check(done.returncode == 1 and singular,
                  f"the plate continued without its clock set back ended with status {done.returncode}, "
                  f"{'with' if singular else 'without'} the singular box")
        else:
            edge = [t[2].get(1) for t in printed]
            check(done.returncode == 0 and not singular and len(printed) == 12 and edge[6] == edge[0]
                  and edge[0][0] == 43.72 and edge[0][4] == 25.0,
                  f"the plate continued with its clock set back ended with status {done.returncode}, "
                  f"edge strip {edge}")

    here = os.path.join(work, "loop-cases")
    os.makedirs(here)
    subprocess.run([loop_files], cwd=here, check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(here, "LOOP.PAR"), "w") as f:
        f.write(loop_cases[0])
    checked = listing(loop, None, here)
    statements = [re.sub(r"\s+#.*", "", line).split(None, 1)[1].replace(" ", "") for line in loop_cases[0].splitlines()[2:]]
    echoed = [line[9:].replace(" ", "") for line in checked if line[1:8].strip() in ("CHANGE", "SCALE", "OFF", "ON")]
    check(echoed == statements and not any(line.startswith("@") for line in checked),
          f"the loop's fluid references were not all applied: {echoed}")

    ns = {}
    written = os.path.join(work, "unit-written")
    os.makedirs(written)
    os.chdir(written)
    for name in ("GENERATED_PROGRAM.md", "MODEL_DATABASE.md", doc):
        for block in document_blocks(source, name, "python"):
            exec(block, ns)
    with open("UNIT.PAR", "w") as f:
        f.write(unit_cases[0])
    cpp = [b for b in document_blocks(source, doc, "cpp") if "model UNIT" in b]
    with open(os.path.join(source, "examples", "unit", "unit.cpp")) as f:
        check(cpp == [f.read()], f"the program of docs/{doc} is not examples/unit/unit.cpp")
    reference = os.path.join(work, "unit-files")
    want = listing(unit, unit_files, reference)
    with open(os.path.join(reference, "UNIT.MDB"), "rb") as f:
        theirs = f.read()
    with open("UNIT.MDB", "rb") as f:
        check(without_clock(f.read()) == without_clock(theirs), "the guide's UNIT.MDB is not that of unit_files")
    with open(os.path.join(reference, "UNIT.PAR")) as f:
        check(f.read() == unit_cases[0], "the guide's UNIT.PAR is not that of unit_files")
    check(listing(unit, None, written) == want, "UNIT on the guide's files prints another listing")
    with open("UNIT_PAR.csv") as f:
        rows = f.read().splitlines()[2:]
    check(rows == tables[0].splitlines(), f"docs/{doc} shows another table than UNIT_PAR.csv:\n" + "\n".join(rows))

    # The balances of every row.
    for row in rows[1:]:
        cells = row.split(",")
        name = cells[1]
        v = {h: float(c) for h, c in zip(["T1", "T2", "FOOT", "SENSOR", "GL2", "GF", "MOUNT", "POWER"], cells[3:])}
        sensor = 1.5 if name == "Sensor heated" else 0.0
        gf = 0.0 if name == "Weaker paths" else v["GF"]
        carried = (2.0 + v["GL2"]) * (v["T1"] - v["T2"])
        mount = v["MOUNT"] * (v["T2"] - 20.0)
        check(v["FOOT"] == v["T2"], f"case {name}: the tied foot is not at the base's temperature")
        check(abs(carried - v["POWER"]) < 1e-4 * v["POWER"], f"case {name}: the box's GL carry {carried} W")
        check(abs(mount - (v["POWER"] + sensor + gf * (v["T1"] - v["T2"]))) < 1e-4 * v["POWER"],
              f"case {name}: the mount carries {mount} W")
    os.chdir(work)


def check_batch_split(source, work, unit, unit_files):
    """docs/PARAMETER_CASES.md, "A study spread over a batch system": the
    guide's functions split UNIT.PAR into the tasks it names, its shell
    lines run them side by side with xargs -P and join the results, and
    the joined table is the one a single run writes (and the guide shows)
    but for the time in its heading line; with OUTPUT=MULTIPLE and
    CSV_OUTPUT=MULTIPLE added, the joined folder holds every listing and
    table of the cases under the names of the single run, each table with
    its rows."""
    section = doc_section(source, "PARAMETER_CASES.md", "## A study spread over a batch system")
    if section is None:
        return
    python = re.findall(r"^```python\n(.*?)^```", section, re.M | re.S)
    sh = [commands(b) for b in re.findall(r"^```sh\n(.*?)^```", section, re.M | re.S)]
    tasks = re.search(r"the split makes (\w+) tasks", " ".join(section.split()))
    shown = [b for b in document_blocks(source, "PARAMETER_CASES.md", "text") if b.startswith("Parameter case number,")]
    found = len(python) == 1 and len(sh) == 1 and len(sh[0]) == 3 and tasks is not None and len(shown) == 1
    check(found, "the batch section no longer has its python block, its three shell lines and its count of tasks")
    if not found:
        return
    count = ["one", "two", "three", "four", "five"].index(tasks.group(1)) + 1
    for extra in ("", ", OUTPUT=MULTIPLE, CSV_OUTPUT=MULTIPLE"):
        tag = "multiple" if extra else "single"
        single, split = os.path.join(work, f"batch-one-run-{tag}"), os.path.join(work, f"batch-split-{tag}")
        for folder in (single, split):
            os.makedirs(folder)
            subprocess.run([unit_files], cwd=folder, check=True, stdout=subprocess.DEVNULL)
            with open(os.path.join(folder, "UNIT.PAR")) as f:
                lines = f.read().splitlines(keepends=True)
            options = next(i for i, line in enumerate(lines) if line.startswith("$PARAMETERS"))
            lines[options] = lines[options].rstrip("\n") + extra + "\n"
            with open(os.path.join(folder, "UNIT.PAR"), "w") as f:
                f.write("".join(lines))
        listing(unit, None, single)
        with open(os.path.join(split, "cases.py"), "w") as f:
            f.write(python[0])
        shutil.copy(unit, os.path.join(split, "unit"))
        if not all(run(c.replace("python3 ", shlex.quote(sys.executable) + " "), split, os.environ) for c in sh[0]):
            return
        made = sorted(os.listdir(os.path.join(split, "tasks")))
        check(made == [str(k) for k in range(1, count + 1)], f"the split made the tasks {made}, the guide {count}")
        joined = os.path.join(split, "joined")
        names = sorted(n for n in os.listdir(single) if n.startswith("UNIT_PAR"))
        check(sorted(os.listdir(joined)) == names, f"joined: {sorted(os.listdir(joined))}, one run: {names}")
        for name in names:
            if not name.endswith(".csv"):
                continue
            with open(os.path.join(single, name)) as f:
                want = f.read().splitlines()
            with open(os.path.join(joined, name)) as f:
                got = f.read().splitlines()
            check(got[1:] == want[1:], f"the joined {name} is not that of one run:\n" + "\n".join(got))
            if name == "UNIT_PAR.csv":
                check(got[3:] == shown[0].splitlines()[1:], "the joined UNIT_PAR.csv has other rows than the guide")


def main():
    if len(sys.argv) != 15:
        print(__doc__)
        return 2
    source, build = (os.path.abspath(a) for a in sys.argv[1:3])
    build_type = sys.argv[3]
    sanitized = sys.argv[4] == "1"
    plate, plate_files, pair, pair_files, loop, loop_files, battery, battery_files, unit, unit_files = (
        os.path.abspath(a) for a in sys.argv[5:])
    with tempfile.TemporaryDirectory() as work:
        built = check_program_blocks(source, build, build_type, sanitized, plate, plate_files, work)
        if built:
            check_unlocked_thermostat(source, work, *built, battery_files)
            check_array_example(source, work, *built)
            check_moving_set_point(source, work, *built, pair_files)
            check_thermostat_steps(source, work, *built, pair_files)
            check_open_line(source, work, *built)
            check_settling_loop(source, work, *built)
        check_database_blocks(source, [("PAIR", pair, pair_files), ("LOOP", loop, loop_files)], work)
        check_battery_blocks(source, work, battery, battery_files, pair, pair_files)
        check_parameter_blocks(source, work, unit, unit_files, plate, plate_files, loop, loop_files)
        check_batch_split(source, work, unit, unit_files)
        os.chdir("/")
    if FAILURES:
        print("\n".join(FAILURES))
        return 1
    print("guide_test: the guide's code blocks run as it says")
    return 0


if __name__ == "__main__":
    sys.exit(main())
