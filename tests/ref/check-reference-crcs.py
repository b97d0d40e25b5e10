#!/usr/bin/env python3
"""Runs every scenario of scenarios.txt through `vanisk run --raw` and compares
each output frame's size and CRC-32 with the stored NAME.framecrc beside this
script. Unlike the plain-against-AVX2 and native-against-Wine comparisons,
these catch a change that alters the bytes of every build alike.
    check-reference-crcs.py BUILD_DIR            check, print a diff per failing scenario
    check-reference-crcs.py BUILD_DIR --update   write the stored files again; refused,
                                                 writing nothing, when any scenario fails
Depends only on the vanisk binary and the vanisk_identity_inputs generator,
found anywhere under BUILD_DIR."""
import difflib
import os
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def find_program(build_dir, name):
    direct = os.path.join(build_dir, name)
    if os.path.isfile(direct) and os.access(direct, os.X_OK):
        return direct
    for folder, _, files in sorted(os.walk(build_dir)):
        if name in files and os.access(os.path.join(folder, name), os.X_OK):
            return os.path.join(folder, name)
    sys.exit(f"check-reference-crcs: no {name} under {build_dir}")


def read_scenarios():
    scenarios = []
    with open(os.path.join(HERE, "scenarios.txt")) as listing:
        for line in listing:
            if line.strip() and not line.startswith("#"):
                name, *arguments = line.split()
                scenarios.append((name, arguments))
    return scenarios


def crc_line(label, data):
    return f"{label}, {len(data)}, 0x{zlib.crc32(data) & 0xffffffff:08x}"


# The stored text of one scenario: its arguments, then frame number, byte size
# and CRC-32 of every output frame, then the trace file's if it writes one. A
# run that fails gives its exit status and message instead, which a check
# shows in its diff and an update refuses to store.
def framecrc(vanisk, work, arguments):
    for leftover in ("out.raw", "trace.txt"):
        if os.path.exists(os.path.join(work, leftover)):
            os.remove(os.path.join(work, leftover))
    lines = ["# vanisk run " + " ".join(arguments)]
    run = subprocess.run([vanisk, "run", *arguments], cwd=work, capture_output=True, text=True)
    if run.returncode != 0:
        return lines + [f"exit status {run.returncode}: {run.stderr.strip()}"]
    width, height = map(int, arguments[arguments.index("--raw") + 1].split("x"))
    frame_size = width * height * 4
    with open(os.path.join(work, "out.raw"), "rb") as output:
        frames = output.read()
    for number, at in enumerate(range(0, len(frames), frame_size)):
        lines.append(crc_line(str(number), frames[at:at + frame_size]))
    if "--trace" in arguments:
        with open(os.path.join(work, arguments[arguments.index("--trace") + 1]), "rb") as trace:
            lines.append(crc_line("trace", trace.read()))
    return lines


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] != "--update"):
        sys.exit("usage: check-reference-crcs.py BUILD_DIR [--update]")
    build_dir, update = os.path.abspath(sys.argv[1]), len(sys.argv) == 3
    vanisk = find_program(build_dir, "vanisk")
    generator = find_program(build_dir, "vanisk_identity_inputs")
    scenarios = read_scenarios()
    passed = failed = 0
    updates = {}
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([generator, work], check=True)
        for name, arguments in scenarios:
            stored_path = os.path.join(HERE, name + ".framecrc")
            made = framecrc(vanisk, work, arguments)
            if update:
                updates[stored_path] = made
                continue
            stored = open(stored_path).read().splitlines() if os.path.exists(stored_path) else []
            if stored == made:
                passed += 1
            else:
                failed += 1
                print(f"FAILED: {name}")
                sys.stdout.writelines(line + "\n" for line in difflib.unified_diff(
                    stored, made, f"stored {name}.framecrc", "made now", lineterm=""))
    if update:
        # A failed run is no reference: store nothing rather than its message.
        refused = [(path, made[-1]) for path, made in updates.items() if made[-1].startswith("exit status")]
        for path, reason in refused:
            print(f"REFUSED: {os.path.basename(path)[:-len('.framecrc')]}: {reason}")
        if refused:
            print(f"wrote nothing: {len(refused)} scenario(s) failed to run")
            return 1
        for path, made in updates.items():
            with open(path, "w") as stored:
                stored.write("\n".join(made) + "\n")
    known = {name + ".framecrc" for name, _ in scenarios}
    for stale in sorted(set(f for f in os.listdir(HERE) if f.endswith(".framecrc")) - known):
        if update:
            os.remove(os.path.join(HERE, stale))
        else:
            failed += 1
            print(f"FAILED: {stale} has no scenario in scenarios.txt")
    if update:
        print(f"wrote {len(scenarios)} reference files into {HERE}")
        return 0
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
