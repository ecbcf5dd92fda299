#!/usr/bin/python3
"""The automatic Quillotan analysis over the series of pulse_grid.py: pulses
found and false, half-life error and CPU time by condition.

    quillotan_grid.py <bench_quillotan> <folder> <seed set> [condition ...]
                      [--jobs N] [--cpus LIST] [--timeout S] [--day] [--true-start]

It writes the seed set's series into <folder> (every condition, or those
named), then runs bench_quillotan's Grid/<name> for each series, one process
a series and at most N at once (default 4), each held to one processor of
LIST (default 4,5,6,7) so that the analyses' refits, which run on several
threads, take no more of the machine. Each analysis leaves its model in
<name>.found (bench/quillotan_bench.cpp); the script prints one markdown
table by condition (pulses of SNR >= 4 found, false pulses, half-life error
on one-half-life series, the median and largest CPU seconds of a series)
and pulse_grid.summarise's table by sampling and by kind, with the oracle
beside each group: the true pulses the significance test would keep in the
weighted least-squares fit of the true model (quillotan_oracle), and that
fit's half-life. The condition "ceiling" stands for pulse_grid's ceiling
conditions.

With --day every sampling spans 24 h (72, 144, 288 and 576 samples at 20,
10, 5 and 2.5 minutes), the series of the speed goals; the conditions keep
their names and random streams.

With --true-start every analysis starts from the series' true SD and (first)
half-life in place of the grid's SD 5 and half-life 50 (a <name>.start file
beside the series): how much of what the analysis misses comes from the
values stage 1 holds.

The seed sets are pulse_grid.py's: tune on "tuning" only.
"""
import concurrent.futures
import json
import os
import queue
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pulse_grid  # noqa: E402

STRONG = 4.0
TRIAGE_P = 0.05  # the P of the automatic analysis (DECON_automatic's default)


def removal_level(nu2, increase, ss_with):
    """The level at which the significance test keeps a pulse whose removal
    raises the weighted residual sum by increase from ss_with, at nu2 degrees
    of freedom (its residuals independent): the larger of the F test of the
    two sums and the chi-square of 2 degrees of freedom of the increase
    against the data's uncertainties (src/deconv/core/peak_triage.cpp,
    pulse_removal_level; the exact F distribution here, not its
    approximation)."""
    from scipy.stats import f
    by_f = f.cdf(0.5 * nu2 * increase / ss_with, 2, nu2) if nu2 >= 1 and ss_with > 0 else 0.0
    return max(by_f, 1.0 - np.exp(-0.5 * increase))


def quillotan_oracle(condition, seed):
    """What the significance test would keep of the oracle's fit (pulse_grid's
    weighted least-squares fit of the true model): a pulse's removal raises
    the fit's weighted sum by its height's Z squared; the degrees of freedom
    are the analysis's (basal secretion, concentration at time 0 and SD,
    then two parameters for each half-life and each pulse). Returns a dict
    as pulse_grid.oracle does."""
    times, _, _, truth, _ = pulse_grid.series_parts(condition, seed)
    if not truth['pulses']:
        return {'passed': set(), 'half_life': None}
    _, zs, rss = pulse_grid.oracle_fit(condition, seed)
    nu2 = len(times) - (2 * len(truth['half_lives']) + 2 + 2 * len(truth['pulses']))
    passed = {i for i, z in enumerate(zs) if removal_level(nu2, z * z, rss) >= 1.0 - TRIAGE_P}
    half_life = pulse_grid.oracle_half_life(condition, seed) if len(truth['half_lives']) == 1 else None
    return {'passed': passed, 'half_life': half_life}


def analyse(bench, folder, name, free_cpus, timeout):
    """Runs one series on a processor taken from free_cpus; returns (found
    model or None, CPU seconds)."""
    cpu = free_cpus.get()
    try:
        return analyse_on(bench, folder, name, cpu, timeout)
    finally:
        free_cpus.put(cpu)


def analyse_on(bench, folder, name, cpu, timeout):
    found = os.path.join(folder, name + '.found')
    if os.path.exists(found):
        os.remove(found)
    command = ['taskset', '-c', str(cpu), bench, '--benchmark_filter=^Grid/%s/' % name,
               '--benchmark_format=json']
    env = dict(os.environ, QUILLOTAN_GRID=folder, QT_QPA_PLATFORM='offscreen')
    try:
        run = subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)
        report = json.loads(run.stdout)['benchmarks'][0]
        seconds = report['cpu_time'] / 1000.0
    except (subprocess.TimeoutExpired, ValueError, KeyError, IndexError):
        return None, float('nan')
    with open(found) as f:
        return json.load(f), seconds


def condition_table(results):
    lines = ['| condition | series | SNR >= %g found | false | HL error median | CPU s median, max |' % STRONG,
             '|---|---|---|---|---|---|']
    for condition in pulse_grid.CONDITIONS + pulse_grid.CEILING_CONDITIONS:
        rows = [r for r in results if r['truth']['condition'] == condition]
        if not rows:
            continue
        strong = found = false = 0
        hl_err = []
        for r in rows:
            matched, n_false = pulse_grid.score(r['truth'], r['found'])
            idx = [i for i, p in enumerate(r['truth']['pulses']) if p['snr'] >= STRONG]
            strong += len(idx)
            found += sum(1 for i in idx if i in matched)
            false += n_false
            if r.get('half_life') is not None and len(r['truth']['half_lives']) == 1 and r['truth']['pulses']:
                hl_err.append(abs(r['half_life'] / r['truth']['half_lives'][0] - 1.0))
        cpu = [r['cpu'] for r in rows]
        lines.append('| %s | %d | %s | %d | %s | %.2f, %.2f |' % (
            condition, len(rows), '%d/%d' % (found, strong) if strong else '-', false,
            '%.1f %%' % (100 * np.median(hl_err)) if hl_err else '-', np.median(cpu), max(cpu)))
    return '\n'.join(lines)


def write_series(folder, condition, seed, true_start=False):
    """pulse_grid's files of a series; where samples were left out, its .dat
    holds them too, with REPS 0 (counted by no fit or statistic: how a user
    gives the analysis a series with missing samples, whose data sets must be
    evenly spaced) and Y and DY taken from the samples beside them. With
    true_start, its .start file holds the true SD and first half-life."""
    name = pulse_grid.write_series(folder, condition, seed)
    if true_start:
        with open(name + '.json') as f:
            truth = json.load(f)
        with open(name + '.start', 'w') as f:
            f.write('%.9g %.9g\n' % (truth['pulse_sd'], truth['half_lives'][0]))
    times, y, dy, _ = pulse_grid.make_series(condition, seed)
    hours, interval = pulse_grid.sampling_of(condition)
    every = interval * np.arange(int(round(hours * 60.0 / interval)) + 1)
    if len(every) == len(times):
        return
    kept = np.isin(every, times)
    with open(name + '.dat', 'w') as f:
        f.write(f'!HANDLE = razevir {condition} seed {seed}\n!FILETYPE = razevir ng/ml\n')
        for t, yi, di, reps in zip(every, np.interp(every, times, y), np.interp(every, times, dy), kept):
            f.write(f'{yi:.6g} {di:.6g} {t:g} {int(reps)} -1.E35 -1.E35 -1.E35\n')


def main():
    args = sys.argv[1:]
    jobs = int(pulse_grid.option(args, '--jobs', '4'))
    cpus = [int(c) for c in pulse_grid.option(args, '--cpus', '4,5,6,7').split(',')]
    timeout = float(pulse_grid.option(args, '--timeout', '600'))
    true_start = '--true-start' in args
    if true_start:
        args.remove('--true-start')
    if '--day' in args:
        # Every sampling over 24 h: 72, 144, 288 and 576 samples.
        args.remove('--day')
        for sampling, (hours, minutes) in pulse_grid.SAMPLINGS.items():
            pulse_grid.SAMPLINGS[sampling] = (24.0, minutes)
    if len(args) < 3 or args[2] not in pulse_grid.SEED_SETS:
        sys.exit(__doc__)
    bench, folder, seed_set = os.path.abspath(args[0]), os.path.abspath(args[1]), args[2]
    os.makedirs(folder, exist_ok=True)
    series = pulse_grid.series_names(seed_set, args[3:] or None)
    for stale in os.listdir(folder):
        if stale.endswith('.dat') or stale.endswith('.start'):
            os.remove(os.path.join(folder, stale))
    for condition, seed in series:
        write_series(folder, condition, seed, true_start)
    results = []
    free_cpus = queue.Queue()
    for cpu in cpus:
        free_cpus.put(cpu)
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(jobs, len(cpus))) as pool:
        runs = {pool.submit(analyse, bench, folder, '%s_%d' % s, free_cpus, timeout): '%s_%d' % s
                for s in series}
        for run in concurrent.futures.as_completed(runs):
            name = runs[run]
            model, seconds = run.result()
            with open(os.path.join(folder, name + '.json')) as f:
                truth = json.load(f)
            if model is None:
                print('%s: no result' % name, file=sys.stderr)
                model = {'found': [], 'half_life': None, 'basal': None}
            results.append(dict(model, truth=truth, cpu=seconds))
            print('%s: %d found, %.2f s' % (name, len(model['found']), seconds), file=sys.stderr)
    with concurrent.futures.ProcessPoolExecutor(max_workers=min(jobs, len(cpus))) as pool:
        oracles = pool.map(quillotan_oracle, *zip(*[(r['truth']['condition'], r['truth']['seed']) for r in results]))
        for r, oracle in zip(results, oracles):
            r['oracle'] = oracle
    results.sort(key=lambda r: (r['truth']['condition'], r['truth']['seed']))
    print(condition_table(results))
    print()
    print(pulse_grid.summarise(results, STRONG))


if __name__ == '__main__':
    main()
