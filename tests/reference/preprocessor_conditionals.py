#!/usr/bin/python3
"""Nested conditional blocks for the line preprocessor's tests, with the lines
GNU cpp keeps of each.

Seeded random files of plain lines, #define lines and #ifdef, #ifndef,
#ifenvir and #ifnenvir blocks (with or without #else) nested up to four deep,
so that many conditionals, defines and #else lines stand inside blocks that
are skipped. D is defined at the top of every file and U never is; the
environment variable TERVALIX_PP_SET is set and TERVALIX_PP_UNSET is not.
cpp knows no environment conditionals: for it #ifenvir NAME becomes #ifdef
ENVIR_NAME, #ifnenvir NAME #ifndef ENVIR_NAME, with ENVIR_TERVALIX_PP_SET
defined on its command line.

Writes tests/data/reference/preprocessor_conditionals.txt: for each file a
line "=== case N", its lines, a line "---", the lines cpp -P keeps, and a
line "=== end".
Run it from anywhere: /usr/bin/python3 tests/reference/preprocessor_conditionals.py
"""
import os
import random
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "reference", "preprocessor_conditionals.txt")
CASES = 60
SET, UNSET = "TERVALIX_PP_SET", "TERVALIX_PP_UNSET"


class Writer:
    def __init__(self, rng):
        self.rng = rng
        self.lines = ["#define D 1"]
        self.plain = 0
        self.defined = 0

    def plain_line(self):
        self.plain += 1
        self.lines.append("line%d" % self.plain)

    def define_line(self):
        self.defined += 1
        self.lines.append("#define X%d 1" % self.defined)

    def condition(self):
        kind = self.rng.choice(["#ifdef", "#ifndef", "#ifenvir", "#ifnenvir"])
        if kind in ("#ifenvir", "#ifnenvir"):
            return kind + " " + self.rng.choice([SET, UNSET])
        # A name defined earlier in the file, perhaps inside a skipped block.
        names = ["D", "U"] + ["X%d" % k for k in range(1, self.defined + 1)]
        return kind + " " + self.rng.choice(names)

    def block(self, depth):
        for _ in range(self.rng.randint(1, 3)):
            roll = self.rng.random()
            if depth < 4 and roll < 0.45:
                self.lines.append(self.condition())
                self.block(depth + 1)
                if self.rng.random() < 0.5:
                    self.lines.append("#else")
                    self.block(depth + 1)
                self.lines.append("#endif")
            elif roll < 0.6:
                self.define_line()
            else:
                self.plain_line()


def for_cpp(lines):
    out = []
    for line in lines:
        words = line.split()
        if words[0] == "#ifenvir":
            line = "#ifdef ENVIR_" + words[1]
        elif words[0] == "#ifnenvir":
            line = "#ifndef ENVIR_" + words[1]
        out.append(line)
    return "\n".join(out) + "\n"


def kept_by_cpp(lines):
    result = subprocess.run(["cpp", "-P", "-undef", "-DENVIR_" + SET], input=for_cpp(lines), capture_output=True,
                            text=True, check=True)
    return [line for line in result.stdout.splitlines() if line.strip()]


def main():
    rng = random.Random(20261216)
    with open(OUT, "w") as out:
        for case in range(1, CASES + 1):
            writer = Writer(rng)
            writer.block(0)
            out.write("=== case %d\n" % case)
            out.write("\n".join(writer.lines) + "\n---\n")
            for line in kept_by_cpp(writer.lines):
                out.write(line + "\n")
            out.write("=== end\n")


if __name__ == "__main__":
    main()
