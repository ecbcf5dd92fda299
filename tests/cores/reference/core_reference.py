#!/usr/bin/python3
# Reference values of the cores' suite that no other suite's reference holds:
# writes core_reference.txt (one key and its numbers a line). Run from this
# folder with the system's python3 (numpy and scipy).
import numpy as np
from scipy.optimize import least_squares

lines = []


def put(key, values):
    lines.append(key + " " + " ".join(repr(float(v)) for v in np.ravel(values)))


# A razevir elimination curve, 8 exp(-0.07 x) + 1.5, sampled every 5 minutes
# with a fixed ripple, SD 0.3: the weighted least-squares fit of amplitude,
# rate and basal level.
x = 5.0 * np.arange(20)
y = 8.0 * np.exp(-0.07 * x) + 1.5 + 0.2 * np.sin(1.7 * np.arange(20))
sd = 0.3
fit = least_squares(lambda p: (p[0] * np.exp(-p[1] * x) + p[2] - y) / sd, [5.0, 0.1, 1.0],
                    method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15)
put("decay_x", x)
put("decay_y", y)
put("decay_fit", fit.x)
put("decay_ssr", [np.sum(fit.fun ** 2)])
# The standard errors, from the inverse of J'J of the weighted residuals.
put("decay_se", np.sqrt(np.diag(np.linalg.inv(fit.jac.T @ fit.jac))))

with open("core_reference.txt", "w") as out:
    out.write("\n".join(lines) + "\n")
