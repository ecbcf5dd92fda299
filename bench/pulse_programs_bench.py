#!/usr/bin/python3
# The pulse programs (pulse, pulse2, pulse4) on the seeded series of
# tests/reference/pulse_benchmark_series.py, each at the parameters its
# dialog gives by default: per program and design the sensitivity (true
# pulses with a found pulse within 15 minutes, one found pulse for one true
# pulse), the false pulses as a share of the true ones (their count on flat
# series), the half-life error where one half-life made the series and the
# program fits it, and the CPU time of a run.
#
#   pulse_programs_bench.py <folder of the programs> [first seed] [last seed] [design ...]
#
# The design "long" (20 000 samples) is timed only; give it by name.
import os
import resource
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, '..', 'tests', 'reference', 'pulse_benchmark_series.py')
DESIGNS = ['n72', 'n144', 'n288', 'two_hl', 'flat', 'flat288']
MATCH = 15.0


def read_series(path):
    rows = [line.split() for line in open(path).read().splitlines()[1:] if line.strip()]
    return [float(r[0]) for r in rows], [float(r[2]) for r in rows]


def read_truth(path):
    half_lives, pulses = [], []
    for line in open(path):
        words = line.split()
        if words[0] == 'half-lives':
            half_lives = [float(w) for w in words[1:]]
        elif words[0] == 'pulse':
            pulses.append(float(words[1]))
    return half_lives, pulses


def command_lines(program, series, work):
    y, x = read_series(series)
    sd = 0.5 * (x[1] - x[0])
    files = {k: os.path.join(work, k) for k in ('listing', 'o1', 'answers', 'o8')}
    if program == 'pulse':
        lines = [series, files['listing'], files['o1'], files['answers'], files['o8'],
                 50, 0, 0, 0, 0, 0, sd, 3, 1.645, 1.645]
    elif program == 'pulse2':
        lines = [series, files['listing'], files['o1'], files['answers'], 50, 0, 0, sd, 0.8, 0.0, 1]
    else:
        n = len(y)
        lines = [series, files['listing'], 0.75 * min(y), sd, max(1, n // 20), max(2, n // 2), 2.0, 0.95, 0.95,
                 files['o1'], files['answers']]
    return [str(v) for v in lines], files['answers']


def answer_model(path):
    positions, half_life = [], None
    for line in open(path):
        words = line.split()
        if len(words) < 2:
            continue
        if words[1].startswith('POSITION'):
            positions.append(float(words[0]))
        elif words[1] == 'HALF-LIFE(1)':
            half_life = float(words[0])
    return positions, half_life


def matched(truth, found):
    pairs = sorted((abs(t - f), i, j) for i, t in enumerate(truth) for j, f in enumerate(found) if abs(t - f) <= MATCH)
    used_t, used_f = set(), set()
    for _, i, j in pairs:
        if i not in used_t and j not in used_f:
            used_t.add(i)
            used_f.add(j)
    return len(used_t)


def run(program_folder, program, series, truth_path):
    with tempfile.TemporaryDirectory() as work:
        lines, answers = command_lines(program, series, work)
        command = os.path.join(work, 'run.cmd')
        with open(command, 'w') as f:
            f.write('\n'.join(lines) + '\n')
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        status = subprocess.run([os.path.join(program_folder, program), command], cwd=work,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=600)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
        if status.returncode != 0:
            return None, cpu
        return answer_model(answers), cpu


def main():
    program_folder = sys.argv[1]
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    last = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    designs = sys.argv[4:] or DESIGNS
    data = tempfile.mkdtemp(prefix='pulse_bench_')
    subprocess.run(['/usr/bin/python3', GENERATOR, data, str(first), str(last)] + designs, check=True)
    print('| program | design | series | true | found | sensitivity | false | false / true | HL error | CPU mean | CPU max |')
    print('| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |')
    for program in ('pulse', 'pulse2', 'pulse4'):
        for design in designs:
            true = hits = false = failed = 0
            cpus, hl_errors = [], []
            for seed in range(first, last + 1):
                name = os.path.join(data, '%s_%d' % (design, seed))
                half_lives, pulses = read_truth(name + '.truth')
                model, cpu = run(program_folder, program, name + '.fix', name + '.truth')
                cpus.append(cpu)
                true += len(pulses)
                if model is None:
                    failed += 1
                    continue
                found, half_life = model
                h = matched(pulses, found)
                hits += h
                false += len(found) - h
                if len(half_lives) == 1 and pulses and half_life is not None:
                    hl_errors.append(abs(half_life / half_lives[0] - 1.0))
            sensitivity = '%.3f' % (hits / true) if true else '-'
            rate = '%.3f' % (false / true) if true else '-'
            hl = '%.1f %%' % (100 * max(hl_errors)) if hl_errors else '-'
            print('| %s | %s | %d%s | %d | %d | %s | %d | %s | %s | %.2f s | %.2f s |' % (
                program, design, last - first + 1, ' (%d failed)' % failed if failed else '', true, hits,
                sensitivity, false, rate, hl, sum(cpus) / len(cpus), max(cpus)))
            sys.stdout.flush()


if __name__ == '__main__':
    main()
