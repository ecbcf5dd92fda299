#!/usr/bin/python3
"""Pulse4 beside Pulse as the series grows: the CPU time of each pulse
program on series of 288, 1 000, 2 000 and 5 000 samples, at the parameters
of the demonstration (examples/demo.bat): Pulse at Half-Life-1 45, a
3-sample derivative window and Z-scores of 1.645; Pulse4 from 8 to 14
presumed peaks, so that on a long series it removes the pulses beyond 14
one at a time.

    pulse_length_bench.py <folder of the programs> [--rounds N] [--lengths LIST]
                          [--kinds LIST] [--same-as FOLDER]

The two programs run in turn (pulse, pulse4, pulse, pulse4, ...) for N rounds
(default 3) on each series; a run's CPU time is its process's user and system
time (os.wait4). Each line gives the medians, the median of the rounds'
ratios (pulse4 / pulse) and the load average when the series was done; the
last lines give each program's growth exponent between the shortest and the
longest series (the slope of log CPU on log samples).

The kinds of series (comma-separated, default both):
  razevir  bursts of razevir secretion every 50 to 150 minutes, sampled every
           5 minutes, with one half-life of 40 to 60 minutes and a 3 to 8 %
           assay CV (tests/reference/pulse_benchmark_series.py's model);
  saw      bench/builds_bench.py's samples: a rise of 36 samples, then a
           fall, every 10 minutes, DY 1.5 to 5.5.

With --same-as each series also runs once through the programs of FOLDER
(an earlier build's system folder): the line says "same" when every answer
file and listing of the two builds agree, else names those that differ.
"""
import argparse
import filecmp
import math
import os
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'reference'))
import pulse_benchmark_series  # noqa: E402

sys.path.insert(0, HERE)
import builds_bench  # noqa: E402

LENGTHS = (288, 1000, 2000, 5000)
KINDS = ('razevir', 'saw')


def write_razevir(folder, n):
    """pulse_benchmark_series's model at n samples every 5 minutes, 6 to 16
    bursts a day; returns the pulse data file."""
    days = n * 5.0 / 1440.0
    design = 'length%d' % n
    pulse_benchmark_series.DESIGNS[design] = (n, 5.0, (int(6 * days), int(16 * days) + 1), None, 0.0)
    pulse_benchmark_series.write_series(folder, design, 1)
    return os.path.join(folder, design + '_1.fix')


def write_saw(folder, n):
    path = os.path.join(folder, 'saw%d.fix' % n)
    with open(path, 'w') as f:
        f.write(' @$ \n')
        for i in range(n):
            f.write('%15.5E%15.5E%15.5E%15.5E\n' % (100.25 + i % 37, 1.5 + i % 5, 10.0 * i, 2.0))
    return path


def command_lines(program, series, work):
    """The command file of the demonstration's parameters; the files it
    answers in (the listing first)."""
    rows = [line.split() for line in open(series).read().splitlines()[1:] if line.strip()]
    y = [float(r[0]) for r in rows]
    x = [float(r[2]) for r in rows]
    sd = 0.5 * (x[1] - x[0])
    out = {k: os.path.join(work, k) for k in ('listing', 'o1', 'answers', 'o8')}
    if program == 'pulse':
        lines = [series, out['listing'], out['o1'], out['answers'], out['o8'], 45, 0, 0, 0, 0, 0, sd, 3, 1.645,
                 1.645]
        answers = [out['listing'], out['answers']]
    else:
        lines = [series, out['listing'], 0.75 * min(y), sd, 8, 14, 2, 0.999, 0.95, out['o1'], out['answers'], 1, 45,
                 0, 90]
        answers = [os.path.join(work, 'pulse4.out'), out['answers']]
    return [str(v) for v in lines], answers


def run(folder, program, series, work):
    """One run in a fresh folder: (CPU seconds, the files it answered in); the
    bench ends where a run fails."""
    os.makedirs(work, exist_ok=True)
    lines, answers = command_lines(program, series, work)
    command = os.path.join(work, 'run.cmd')
    with open(command, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    cpu, _ = builds_bench.timed([os.path.join(os.path.abspath(folder), program), command], work, os.environ)
    return cpu, answers


def sameness(folder, earlier, series, work):
    """"same", or the answers of the two builds that differ."""
    differ = []
    for program in ('pulse', 'pulse4'):
        _, ours = run(folder, program, series, os.path.join(work, 'ours_' + program))
        _, theirs = run(earlier, program, series, os.path.join(work, 'theirs_' + program))
        differ += [os.path.basename(a) for a, b in zip(ours, theirs) if not filecmp.cmp(a, b, shallow=False)]
    return 'same' if not differ else 'differ: ' + ', '.join(differ)


def exponent(lengths, times):
    return math.log(times[-1] / times[0]) / math.log(lengths[-1] / lengths[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('folder')
    parser.add_argument('--rounds', type=int, default=3)
    parser.add_argument('--lengths', default=','.join(str(n) for n in LENGTHS))
    parser.add_argument('--kinds', default=','.join(KINDS))
    parser.add_argument('--same-as')
    arguments = parser.parse_args()
    lengths = [int(n) for n in arguments.lengths.split(',')]
    kinds = arguments.kinds.split(',')
    if any(k not in KINDS for k in kinds):
        sys.exit(__doc__)
    writers = {'razevir': write_razevir, 'saw': write_saw}
    print('%d rounds, CPU of each run, medians; load %.1f at the start' % (arguments.rounds, os.getloadavg()[0]))
    with tempfile.TemporaryDirectory() as scratch:
        for kind in kinds:
            medians = {'pulse': [], 'pulse4': []}
            for n in lengths:
                series = writers[kind](scratch, n)
                times = {'pulse': [], 'pulse4': []}
                for r in range(arguments.rounds):
                    for program in ('pulse', 'pulse4'):
                        cpu, _ = run(arguments.folder, program, series, os.path.join(scratch, '%s_%d_%d' % (program, n, r)))
                        times[program].append(cpu)
                ratios = [b / a for a, b in zip(times['pulse'], times['pulse4'])]
                for program in medians:
                    medians[program].append(statistics.median(times[program]))
                line = '%-8s %5d samples: pulse %7.2f s  pulse4 %7.2f s  ratio %.2f (min %.2f, max %.2f); load %.1f' % (
                    kind, n, medians['pulse'][-1], medians['pulse4'][-1], statistics.median(ratios), min(ratios),
                    max(ratios), os.getloadavg()[0])
                if arguments.same_as:
                    line += '; ' + sameness(arguments.folder, arguments.same_as, series,
                                            os.path.join(scratch, 'same_%s_%d' % (kind, n)))
                print(line, flush=True)
            if len(lengths) > 1:
                print('%-8s growth from %d to %d samples: pulse n^%.2f, pulse4 n^%.2f' % (
                    kind, lengths[0], lengths[-1], exponent(lengths, medians['pulse']),
                    exponent(lengths, medians['pulse4'])), flush=True)


if __name__ == '__main__':
    main()
