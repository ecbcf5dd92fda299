"""How a peer script times its work for bench/compare.py: the operation is run
a few times and the mean real (wall) and CPU seconds of one run are printed
as the last line, "real cpu". CPU time is the whole process's, so a peer
that uses several threads is charged for all of them."""
import time


def mean_times(operation, repeat=5, number=1):
    """Mean real and CPU seconds of one call of operation over repeat x number calls."""
    real_start, cpu_start = time.perf_counter(), time.process_time()
    for _ in range(repeat * number):
        operation()
    calls = repeat * number
    return (time.perf_counter() - real_start) / calls, (time.process_time() - cpu_start) / calls


def report(real, cpu):
    print(f"{real:.9f} {cpu:.9f}")
