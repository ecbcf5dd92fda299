#!/usr/bin/python3
"""The pulse programs (pulse, pulse2, pulse4) on the seeded grid of
bench/pulse_grid.py, each at the parameters its dialog gives by default
(Half-Life-1 50), beside scipy.signal.find_peaks.

    pulse_programs_bench.py <folder of the programs> [seed set] [--ceiling] [--jobs N]
                            [--programs LIST] [--long] [--keep FOLDER] [--dy-scale F]
                            [--conditions LIST]

The seed set is one of pulse_grid's, "tuning" by default; with --ceiling the
series are pulse_grid's ceiling conditions. For every program it prints
pulse_grid's summary by sampling and kind (pulses of SNR >= 4 found, all
found, false, false per pulse-free series, the half-life error on
one-half-life series, the basal concentration error on series without
drift), beside the oracle at the program's own threshold (pulses of SNR >= 4
it passes, the program's found over those, its scanned half-life's error, and
the same counts for the pulses it keeps when it must tell which are there),
then the misses, the false pulses as a share of those found, the half-lives
the listing marks as lying at the edge of the search, and the CPU time of a
run; with pulse and pulse4 both run, on how many series pulse4 gives exactly
pulse's pulse positions. It runs N series at once (default 3); LIST names the programs
(comma-separated, default all three). With --long it also times each program
on one series of 20 000 samples (tests/reference/pulse_benchmark_series.py's
design "long").

With --dy-scale every DY the programs are given is the true SD times F (the
oracle keeps the true SD); --conditions names pulse_grid's conditions to run
(comma-separated). The summary's last line counts the one-half-life series
whose Half-Life-1 lies more than twice from the truth where the oracle's is
within 30 %, and of them those the listing gives a range for and those it
marks as not estimated; then the fitted half-lives within 30 % of the truth
and how many of them have a range.

With --keep the series (pulse_grid's <name>.dat, .fix and .json) stay in
FOLDER, and beside them each program's answer as <name>.<program>.found, one
JSON object: the pulse positions it answered ("found"), its Half-Life-1
("half_life"), secretion SD ("sd"), basal concentration ("basal"), weighted
residual variance ("variance"), whether the listing gives a range of the
half-life ("range") and its ends ("range_ends"), whether it marks it not
estimated ("edge"), null where the run failed or gave none, and the oracle's
Half-Life-1 ("oracle_half_life"). quillotan_half_life.py reads them.
"""
import concurrent.futures
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pulse_grid  # noqa: E402

LONG_GENERATOR = os.path.join(HERE, '..', 'tests', 'reference', 'pulse_benchmark_series.py')
PROGRAMS = ('pulse', 'pulse2', 'pulse4')
# The Z-score each program's defaults give its pulses' heights, before it is
# shared out over the samples and secretion SDs: the Secretion Z-Score 1.645,
# the Probability Cut-Off 0.8 and P for Peak Removal 0.95.
KEEP_Z = {'pulse': 1.6448536269514722, 'pulse2': 0.8416212335729143, 'pulse4': 1.6448536269514722}
# The secretion SDs each tries: those below the filter SD and the six from it.
SDS_TRIED = {'pulse': 9, 'pulse2': 9, 'pulse4': 6}
EDGE_MARK = "Half-Life-1 not estimated"  # the listing's words for a half-life not estimated
VARIANCE_MARK = "Weighted residual variance"  # the listing's line of the fit's variance
RANGE_MARK = "Half-Life-1 range"  # the listing's line of the half-lives not told apart


def read_samples(path):
    rows = [line.split() for line in open(path).read().splitlines()[1:] if line.strip()]
    return [float(r[0]) for r in rows], [float(r[2]) for r in rows]


def default_sd(x):
    """The filter SD and Min Secretion Event SD the dialogs give by default:
    half the first sampling interval."""
    return 0.5 * (x[1] - x[0])


def command_lines(program, series, work):
    """The command file the program's driver writes at its dialog's defaults."""
    y, x = read_samples(series)
    sd = default_sd(x)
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
    return [str(v) for v in lines], files


def answer_model(path):
    """Pulse positions, Half-Life-1 and the basal concentration of an answer
    file (every line a value and its label)."""
    values = {}
    positions = []
    for line in open(path):
        words = line.split()
        if len(words) < 2:
            continue
        if words[1].startswith('POSITION'):
            positions.append(float(words[0]))
        else:
            values[words[1]] = float(words[0])
    half_life = values.get('HALF-LIFE(1)')
    fraction = values.get('FRACTION(2)', 0.0)
    half_life2 = values.get('HALF-LIFE(2)', 0.0)
    basal = None
    if half_life is not None and 'BASAL' in values:
        basal = values['BASAL'] * ((1 - fraction) * half_life + fraction * half_life2) / math.log(2)
    return positions, half_life, basal, values.get('SEC.SD.')


def run(program_folder, program, series):
    """One run: (result dict or None, CPU seconds, half-life at the edge)."""
    with tempfile.TemporaryDirectory() as work:
        lines, files = command_lines(program, series, work)
        command = os.path.join(work, 'run.cmd')
        with open(command, 'w') as f:
            f.write('\n'.join(lines) + '\n')
        # The child's own CPU time (wait4), as several runs go at once.
        child = subprocess.Popen([os.path.join(os.path.abspath(program_folder), program), command], cwd=work,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        cpu = usage.ru_utime + usage.ru_stime
        if child.returncode != 0:
            return None, cpu, False
        listing = os.path.join(work, 'pulse4.out') if program == 'pulse4' else files['listing']
        text = open(listing).read()
        edge = EDGE_MARK in text
        found, half_life, basal, sd = answer_model(files['answers'])
        variance = [float(line.split()[-1]) for line in text.splitlines() if VARIANCE_MARK in line]
        ranged = [line.split(':')[0].split()[-3::2] for line in text.splitlines() if RANGE_MARK in line]
        return {'found': found, 'half_life': half_life, 'basal': basal, 'sd': sd,
                'variance': variance[-1] if variance else None, 'range': RANGE_MARK in text,
                'range_ends': [float(v) for v in ranged[-1]] if ranged else None, 'edge': edge}, cpu, edge


def keep_answers(paths, program, results):
    """Each series' answer beside it, as <name>.<program>.found."""
    for path, r in zip(paths, results):
        with open('%s.%s.found' % (path, program), 'w') as f:
            answer = {k: r.get(k) for k in ('found', 'half_life', 'sd', 'basal', 'variance', 'range', 'range_ends',
                                            'edge')}
            answer['oracle_half_life'] = (r.get('oracle') or {}).get('half_life')
            json.dump(answer, f)


def extra_line(name, results, cpus=None, edges=0, failed=0):
    true = found = false = 0
    for r in results:
        matched, f = pulse_grid.score(r['truth'], r['found'])
        true += len(r['truth']['pulses'])
        found += len(matched)
        false += f
    reported = found + false
    text = '%s: %d of %d missed, %d false (%.1f %% of the %d found)' % (
        name, true - found, true, false, 100.0 * false / reported if reported else 0.0, reported)
    if cpus is not None:
        text += ', %d half-lives not estimated, %d runs failed, CPU mean %.2f s, max %.2f s' % (
            edges, failed, sum(cpus) / len(cpus), max(cpus))
    return text


def sameness_line(series, pulse, pulse4):
    """On how many series Pulse4 gives exactly Pulse's pulse positions (how
    many of them with no pulse from either), and of the others, on how many
    Pulse's fit took a secretion SD below the smallest Pulse4 tries (its Min
    Secretion Event SD, half the first sampling interval)."""
    same = empty = below = 0
    for path, a, b in zip(series, pulse, pulse4):
        if a['found'] == b['found']:
            same += 1
            empty += not a['found']
            continue
        _, x = read_samples(path + '.fix')
        below += a['sd'] is not None and a['sd'] < default_sd(x) * (1 - 1e-6)
    return ('pulse4 gives pulse\'s pulse positions on %d of %d series (%d of them without a pulse from either); '
            'of the %d others, pulse took a secretion SD below pulse4\'s smallest on %d'
            % (same, len(series), empty, len(series) - same, below))


def far_half_lives(results):
    """One-half-life series with pulses whose Half-Life-1 lies more than twice
    from the truth (either way) where the oracle's is within 30 %: how many,
    how many of them the listing gives a range for, and how many it marks as
    not estimated (the given half-life kept); then the fitted ones within 30 %
    of the truth, and how many of them have a range."""
    far = ranged = unestimated = near = near_ranged = 0
    for r in results:
        truth, oracle = r['truth'], r.get('oracle')
        if len(truth['half_lives']) != 1 or not truth['pulses'] or r.get('half_life') is None:
            continue
        ratio = r['half_life'] / truth['half_lives'][0]
        if abs(ratio - 1) <= 0.3 and not r.get('edge'):
            near += 1
            near_ranged += bool(r.get('range'))
        if not oracle or oracle['half_life'] is None or abs(oracle['half_life'] / truth['half_lives'][0] - 1) > 0.3:
            continue
        if ratio > 2 or ratio < 0.5:
            far += 1
            ranged += bool(r.get('range'))
            unestimated += bool(r.get('edge'))
    return ('half-lives more than 2 x from the truth where the oracle is within 30 %%: %d, %d of them with a range, '
            '%d marked not estimated; fitted within 30 %% of the truth: %d, %d of them with a range'
            % (far, ranged, unestimated, near, near_ranged))


def grid(program_folder, seed_set, conditions, programs, jobs, keep=None, dy_scale=1.0):
    data = keep or tempfile.mkdtemp(prefix='pulse_grid_')
    names = pulse_grid.series_names(seed_set, conditions)
    paths = [pulse_grid.write_series(data, c, s, dy_scale) for c, s in names]
    truths = [pulse_grid.make_series(c, s)[3] for c, s in names]
    print('Seed set "%s", %d series.\n' % (seed_set, len(names)))
    baseline = [{'truth': t, 'found': pulse_grid.find_peaks_baseline(p + '.dat')} for p, t in zip(paths, truths)]
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        oracles = {(z, sds): list(pool.map(pulse_grid.oracle, *zip(*names), [z] * len(names), [sds] * len(names)))
                   for z, sds in {(KEEP_Z[p], SDS_TRIED[p]) for p in programs}}
    by_program = {}
    for program in programs:
        results, cpus, edges, failed = [], [], 0, 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            runs = list(pool.map(lambda path: run(program_folder, program, path + '.fix'), paths))
        for (result, cpu, edge), truth, oracle in zip(runs, truths, oracles[KEEP_Z[program], SDS_TRIED[program]]):
            cpus.append(cpu)
            edges += edge
            if result is None:
                failed += 1
                result = {'found': [], 'half_life': None, 'basal': None, 'sd': None, 'variance': None}
            result['truth'] = truth
            result['oracle'] = oracle
            results.append(result)
        by_program[program] = results
        if keep:
            keep_answers(paths, program, results)
        print('### %s\n\n%s\n\n%s\n\n%s\n' % (program, pulse_grid.summarise(results),
                                            extra_line(program, results, cpus, edges, failed),
                                            far_half_lives(results)))
        sys.stdout.flush()
    if 'pulse' in by_program and 'pulse4' in by_program:
        print(sameness_line(paths, by_program['pulse'], by_program['pulse4']) + '\n')
    print('### find_peaks (prominence 3 DY)\n\n%s\n\n%s\n' % (pulse_grid.summarise(baseline),
                                                             extra_line('find_peaks', baseline)))


def long_series(program_folder):
    data = tempfile.mkdtemp(prefix='pulse_long_')
    subprocess.run(['/usr/bin/python3', LONG_GENERATOR, data, '1', '1', 'long'], check=True)
    for program in PROGRAMS:
        _, cpu, _ = run(program_folder, program, os.path.join(data, 'long_1.fix'))
        print('%s, 20 000 samples: CPU %.2f s' % (program, cpu))


def main():
    args = sys.argv[1:]
    jobs = int(pulse_grid.option(args, '--jobs', '3'))
    programs = pulse_grid.option(args, '--programs', ','.join(PROGRAMS)).split(',')
    keep = pulse_grid.option(args, '--keep', None)
    dy_scale = float(pulse_grid.option(args, '--dy-scale', '1'))
    conditions = pulse_grid.option(args, '--conditions', None)
    conditions = conditions.split(',') if conditions else None
    if keep:
        keep = os.path.abspath(keep)
        os.makedirs(keep, exist_ok=True)
    if not args or any(p not in PROGRAMS for p in programs):
        sys.exit(__doc__)
    seed_set = next((a for a in args[1:] if a in pulse_grid.SEED_SETS), 'tuning')
    grid(args[0], seed_set, ['ceiling'] if '--ceiling' in args else conditions, programs, jobs, keep, dy_scale)
    if '--long' in args[1:]:
        long_series(args[0])


if __name__ == '__main__':
    main()
