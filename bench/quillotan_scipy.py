#!/usr/bin/python3
"""Quillotan's final models beside scipy on the same model.

    quillotan_scipy.py <folder>

For every one-half-life series in <folder> that quillotan_grid.py analysed
(<name>.dat, <name>.json with the truth, <name>.found with the model the
analysis ended with), least_squares refits the weighted residuals
(y - model) / dy of the same pulse model from the found model, and from the
truth (true pulses, half-life, SD, basal secretion and concentration at time
0). It prints per series the chi2 of the found model and of the refit from
it, and the half-life's error for the found model, its refit and the refit
from the truth: a found half-life far from its refit means the fit did not
end at the optimum; one near its refit but far from the truth's refit means
the pulses found (or missed) decide it.
"""
import json
import os
import sys

import numpy as np
from scipy import optimize

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from deconv_fit_bench import concentration  # noqa: E402


def read_points(path):
    rows = [line.split() for line in open(path) if line.strip() and not line.startswith('!')]
    y, dy, t = (np.array([float(r[i]) for r in rows]) for i in range(3))
    return t, y, dy


def chi2(p, t, y, dy):
    return float((((y - concentration(p, t)) / dy) ** 2).sum())


def refit(p, t, y, dy):
    result = optimize.least_squares(lambda q: (y - concentration(q, t)) / dy, p, method='lm', max_nfev=20000)
    return result.x


def main():
    folder = sys.argv[1]
    print('| series | found | chi2 found | chi2 refit | HL error found | refit | truth refit |')
    print('|---|---|---|---|---|---|---|')
    errors = {'found': [], 'refit': [], 'truth': []}
    for name in sorted(n[:-6] for n in os.listdir(folder) if n.endswith('.found')):
        truth = json.load(open(os.path.join(folder, name + '.json')))
        if len(truth['half_lives']) != 1 or not truth['pulses']:
            continue
        found = json.load(open(os.path.join(folder, name + '.found')))
        t, y, dy = read_points(os.path.join(folder, name + '.dat'))
        p = [found['basal_secretion'], found.get('c0', 0.0), found['sd'], found['half_life']]
        for position, log_height in zip(found['found'], found['log_heights']):
            p += [position, log_height]
        q = refit(np.array(p), t, y, dy)
        true_hl = truth['half_lives'][0]
        exact = [truth['basal_secretion'], truth['conc_t0_excess'], truth['pulse_sd'], true_hl]
        for pulse in truth['pulses']:
            exact += [pulse['position'], pulse['log_height']]
        e = refit(np.array(exact), t, y, dy)
        row = {'found': p[3], 'refit': q[3], 'truth': e[3]}
        for key, hl in row.items():
            errors[key].append(abs(hl / true_hl - 1.0))
        print('| %s | %d/%d | %.1f | %.1f | %.1f %% | %.1f %% | %.1f %% |' % (
            name, len(found['found']), len(truth['pulses']), chi2(p, t, y, dy), chi2(q, t, y, dy),
            100 * errors['found'][-1], 100 * errors['refit'][-1], 100 * errors['truth'][-1]))
    print()
    print('median half-life error: found %.1f %%, its refit %.1f %%, refit from the truth %.1f %%' % tuple(
        100 * np.median(errors[k]) for k in ('found', 'refit', 'truth')))


if __name__ == '__main__':
    main()
