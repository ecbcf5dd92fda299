#!/usr/bin/python3
"""The Gantrelo analysis on the seeded series of pulse_grid.py, at its dialog's
built-in defaults (2 points for a peak and for a nadir, T-scores 2 and 2,
minimum peak size 0, half-life 50, outlier T-score 4), beside
scipy.signal.find_peaks (prominence 3 DY) on the same series.

    gantrelo_grid.py <program> <seed set> [condition ...]

<program> is the built program (e.g. build-rel/bin/tervalix). Every series
is read and analysed by the program itself, unattended, through a command
file (READ_NATIVE, Algorithm Gantrelo, CLUSTER_CALCULATE with the seven
default values) in a scratch root folder; the pulses found are the
POSITION lines of the session answer file. It prints, by sampling, by kind
and over all series, the true pulses and, for Gantrelo and find_peaks, the
true pulses found, the false pulses and the true pulses missed (a found
pulse counts within max(2 sampling intervals, 15 min) of a true one, each
true pulse taking at most one), then the false pulses per pulse-free series
(kinds flat and flat_drift). Tune only on the seed set "tuning".
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pulse_grid  # noqa: E402

DEFAULTS = ['2', '2', '2.00000', '2.00000', '0.00000', '50.0000', '4.00000']
PULSE_FREE = ('flat', 'flat_drift')


def gantrelo_positions(program, dat):
    """The pulse positions of a Gantrelo Calculate on the native file."""
    with tempfile.TemporaryDirectory(prefix='gantrelo_grid_') as root:
        data = os.path.join(root, 'data')
        os.makedirs(data)
        commands = ['SAVE_AS_LOG session.log', 'SAVE_AS_BST answers.bst', 'READ_NATIVE ' + os.path.abspath(dat),
                    'Algorithm Gantrelo', 'CLUSTER_CALCULATE'] + DEFAULTS + ['EXIT']
        command_file = os.path.join(data, 'run.bat')
        with open(command_file, 'w') as f:
            f.write('\n'.join(commands) + '\n')
        env = dict(os.environ, KZW_ARG0=os.path.join(root, 'tervalix'), QT_QPA_PLATFORM='offscreen',
                   TERVALIX_SEED='1')
        env.pop('DISPLAY', None)
        subprocess.run([program, '-@', command_file], env=env, check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        positions = []
        for line in open(os.path.join(data, 'answers.bst')):
            words = line.split()
            if len(words) >= 3 and words[2].startswith('POSITION'):
                positions.append(float(words[0]))
        return positions


def table(results):
    """Markdown rows by sampling, kind and over all series."""
    groups = {}
    for r in results:
        sampling, kind = r['truth']['condition'].split('_', 1)
        for key in (sampling, kind, 'all'):
            groups.setdefault(key, []).append(r)
    lines = ['| condition | series | true | Gantrelo found | false | missed | find_peaks found | false | missed |',
             '|---|---|---|---|---|---|---|---|---|']
    for key in list(pulse_grid.SAMPLINGS) + pulse_grid.KINDS + ['all']:
        rows = groups.get(key, [])
        if not rows:
            continue
        true = sum(len(r['truth']['pulses']) for r in rows)
        cells = []
        for method in ('gantrelo', 'find_peaks'):
            found = false = 0
            for r in rows:
                matched, f = pulse_grid.score(r['truth'], r[method])
                found += len(matched)
                false += f
            cells += [str(found), str(false), str(true - found)]
        lines.append('| %s | %d | %d | %s |' % (key, len(rows), true, ' | '.join(cells)))
    free = [r for r in results if r['truth']['condition'].split('_', 1)[1] in PULSE_FREE]
    if free:
        per = {m: sum(len(r[m]) for r in free) / len(free) for m in ('gantrelo', 'find_peaks')}
        lines.append('')
        lines.append('False pulses per pulse-free series (%d series): Gantrelo %.2f, find_peaks %.2f.' %
                     (len(free), per['gantrelo'], per['find_peaks']))
    return '\n'.join(lines)


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in pulse_grid.SEED_SETS:
        sys.exit(__doc__)
    program, seed_set = os.path.abspath(sys.argv[1]), sys.argv[2]
    results = []
    with tempfile.TemporaryDirectory(prefix='gantrelo_series_') as folder:
        for condition, seed in pulse_grid.series_names(seed_set, sys.argv[3:] or None):
            name = pulse_grid.write_series(folder, condition, seed)
            _, _, _, truth = pulse_grid.make_series(condition, seed)
            results.append({'truth': truth, 'gantrelo': gantrelo_positions(program, name + '.dat'),
                            'find_peaks': pulse_grid.find_peaks_baseline(name + '.dat')})
    print(table(results))


if __name__ == '__main__':
    main()
