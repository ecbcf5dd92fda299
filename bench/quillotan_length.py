#!/usr/bin/python3
"""How the automatic Quillotan analysis's CPU time grows with the record's
length: the exponent b of CPU = a n^b over records of 24 to 192 hours.

    quillotan_length.py <folder> <bench_quillotan> [<bench_quillotan> ...]
                        [--hours 24,48,96,192] [--kind one_hl] [--seeds 1]
                        [--jobs 3] [--cpus 5,6,7] [--timeout 900]

It writes pulse_grid.py's series of the kind at 10-minute sampling over each
length (145, 289, 577 and 1153 samples; seed set "tuning" by default, seed 1),
then runs bench_quillotan's Grid/<name> on each (one process a series, held to
one processor, at most --jobs at once), every program given in turn on the same
series, so that two builds compare interleaved under the same load. Each
program's models go to a folder of their own. It prints, for every series and
program, the CPU seconds of the whole process, the pulses of SNR >= 4 found
and the false pulses, then each program's exponent over the lengths that
finished (the least-squares slope of log CPU against log samples, taking the
median over the seeds at each length). A series that does not end within
--timeout counts as unfinished.
"""
import concurrent.futures
import json
import os
import queue
import shutil
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pulse_grid  # noqa: E402
import quillotan_grid  # noqa: E402

STRONG = 4.0


def write_series(folder, hours, kind, seeds):
    """The series of the kind over the given hours at 10 minutes, into
    folder; returns their names."""
    pulse_grid.SAMPLINGS['s10'] = (float(hours), 10.0)
    os.makedirs(folder, exist_ok=True)
    names = []
    for seed in seeds:
        path = pulse_grid.write_series(folder, 's10_' + kind, seed)
        names.append(os.path.basename(path))
    return names


def run_one(bench, index, folder, name, free_cpus, timeout):
    """Runs program number index on a copy of the series in a folder of its
    own: returns (model or None, CPU seconds, samples)."""
    own = os.path.join(folder, 'program%d' % index)
    os.makedirs(own, exist_ok=True)
    for extension in ('.dat', '.json'):
        shutil.copy(os.path.join(folder, name + extension), own)
    model, seconds = quillotan_grid.analyse(bench, own, name, free_cpus, timeout)
    with open(os.path.join(own, name + '.dat')) as f:
        samples = sum(1 for line in f if not line.startswith('!') and line.strip())
    return model, seconds, samples


def exponent(samples, seconds):
    """The slope of log seconds against log samples, or NaN with fewer than
    two lengths."""
    if len(samples) < 2:
        return float('nan')
    return float(np.polyfit(np.log(samples), np.log(seconds), 1)[0])


def main():
    args = sys.argv[1:]
    hours = [int(h) for h in pulse_grid.option(args, '--hours', '24,48,96,192').split(',')]
    kind = pulse_grid.option(args, '--kind', 'one_hl')
    seeds = [int(s) for s in pulse_grid.option(args, '--seeds', '1').split(',')]
    jobs = int(pulse_grid.option(args, '--jobs', '3'))
    cpus = [int(c) for c in pulse_grid.option(args, '--cpus', '5,6,7').split(',')]
    timeout = float(pulse_grid.option(args, '--timeout', '900'))
    if len(args) < 2:
        sys.exit(__doc__)
    folder = os.path.abspath(args[0])
    benches = [os.path.abspath(b) for b in args[1:]]
    free_cpus = queue.Queue()
    for cpu in cpus:
        free_cpus.put(cpu)
    tasks = []
    for h in hours:
        sub = os.path.join(folder, 'h%d' % h)
        for name in write_series(sub, h, kind, seeds):
            for bench in benches:  # the programs in turn on each series
                tasks.append((h, name, bench, sub))
    index = {bench: i for i, bench in enumerate(benches)}
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(jobs, len(cpus))) as pool:
        runs = {pool.submit(run_one, bench, index[bench], sub, name, free_cpus, timeout): (h, name, bench, sub)
                for h, name, bench, sub in tasks}
        for run in concurrent.futures.as_completed(runs):
            h, name, bench, sub = runs[run]
            model, seconds, samples = run.result()
            with open(os.path.join(sub, name + '.json')) as f:
                truth = json.load(f)
            results[(h, name, bench)] = (model, seconds, samples, truth)
            print('%d h %s %s: %.2f s' % (h, name, bench, seconds), file=sys.stderr)
    print('| hours | samples | series | program | CPU s | SNR >= %g found | false | half-life error |' % STRONG)
    print('|---|---|---|---|---|---|---|---|')
    for h, name, bench, _ in tasks:
        model, seconds, samples, truth = results[(h, name, bench)]
        if model is None:
            print('| %d | %d | %s | %s | unfinished | - | - | - |' % (h, samples, name, bench))
            continue
        matched, false = pulse_grid.score(truth, model['found'])
        strong = [i for i, p in enumerate(truth['pulses']) if p['snr'] >= STRONG]
        hl = abs(model['half_life'] / truth['half_lives'][0] - 1.0) if len(truth['half_lives']) == 1 else None
        print('| %d | %d | %s | %s | %.2f | %d/%d | %d | %s |' % (
            h, samples, name, bench, seconds, sum(1 for i in strong if i in matched), len(strong), false,
            '%.1f %%' % (100 * hl) if hl is not None else '-'))
    print()
    for bench in benches:
        samples, seconds = [], []
        for h in hours:
            cpu = [results[(h, n, b)][1] for (hh, n, b, _) in tasks if hh == h and b == bench]
            finished = [c for c in cpu if np.isfinite(c)]
            if len(finished) == len(cpu):
                samples.append(results[(h, [n for (hh, n, b, _) in tasks if hh == h][0], bench)][2])
                seconds.append(float(np.median(finished)))
        print('%s: CPU grows as n^%.2f over %s samples' % (bench, exponent(samples, seconds), samples))


if __name__ == '__main__':
    main()
