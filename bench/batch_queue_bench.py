#!/usr/bin/python3
"""What the batch queue adds to its jobs: the same small jobs (each a start of
the program on a job command file, about 0.08 s of CPU) run through the queue
(batch_queue on the queue job files that the program's QUEUE command writes,
with WORKERS workers, one unless given) and run directly (the program started
on each job command file, one after another), in interleaved rounds (queue,
direct, queue, ...). The CPU time is that of every process each side starts
(the waited-for children's accounting). The worker folders are kept from
round to round, as a worker's is between runs: after the first round the
program copy in each is up to date, and what is left of the copy is the work
of finding that out. A round fails when the runner ends with a failure or
leaves a job in the queue.

Prints for each round the CPU and real seconds of a job each way, then the
medians and the median ratio queue / direct (the queue's share is the ratio
less 1), with the load average.

Usage: batch_queue_bench.py BIN_FOLDER [JOBS [ROUNDS [WORKERS]]]
(BIN_FOLDER: the build's program folder, with tervalix and batch_queue.)
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(commands, environment):
    real_start, cpu_start = time.perf_counter(), children_cpu()
    for command in commands:
        subprocess.run(command, env=environment, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return children_cpu() - cpu_start, time.perf_counter() - real_start


def main():
    if not 2 <= len(sys.argv) <= 5:
        sys.exit(__doc__)
    bin_folder = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    workers = sys.argv[4] if len(sys.argv) > 4 else "1"
    root = tempfile.mkdtemp(prefix="tervalix_queue_bench_")
    try:
        # The installation the jobs run: the build's program folder without
        # the runner, so that QUEUE only writes the jobs; the queue folder
        # holds its copy, from which workers update their program folder.
        program = os.path.join(root, "program")
        shutil.copytree(bin_folder, program, symlinks=True)
        os.remove(os.path.join(program, "batch_queue"))
        queue = os.path.join(root, "queue")
        shutil.copytree(program, os.path.join(queue, "tervalix"), symlinks=True)
        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", BATCH_QUEUE=queue, BATCH_CORE=workers)
        environment.pop("DISPLAY", None)
        environment.pop("WAYLAND_DISPLAY", None)
        data = os.path.join(root, "data")
        os.makedirs(data)
        with open(os.path.join(data, "job.tpl"), "w") as out:
            out.write("EXIT\n")
        with open(os.path.join(data, "job.par"), "w") as out:
            out.write("".join(f"j{i}\n" for i in range(jobs)))
        with open(os.path.join(data, "queue.bat"), "w") as out:
            out.write(f"QUEUE  NO batch\n{data}/job.tpl\n{data}/job.par\nEXIT\n")
        tervalix = os.path.join(program, "tervalix")
        subprocess.run([tervalix, "-@", os.path.join(data, "queue.bat")], env=dict(environment, KZW_ARG0=tervalix),
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        scripts = sorted(name for name in os.listdir(queue) if name.startswith("BQ_") and name.endswith("_.bat"))
        if len(scripts) != jobs:
            sys.exit(f"QUEUE wrote {len(scripts)} queue job files, not {jobs}")
        job_files = [name[:-len("_.bat")] + ".bat" for name in scripts]
        kept = os.path.join(root, "kept")
        os.makedirs(kept)
        for name in scripts + job_files:
            shutil.copy2(os.path.join(queue, name), kept)
        job_list = os.path.join(root, "jobs.lst")
        with open(job_list, "w") as out:
            out.write("".join(f'!"{name}"\n' for name in scripts))
        direct = [[tervalix, "-@", os.path.join(kept, name)] for name in job_files]
        runner = [[os.path.join(bin_folder, "batch_queue"), "-@", job_list]]

        rows = []
        loads = []
        for round_number in range(rounds):
            for name in scripts + job_files:
                shutil.copy2(os.path.join(kept, name), queue)
            queue_cpu, queue_real = timed(runner, environment)
            if any(name.startswith("BQ_") for name in os.listdir(queue)):
                sys.exit("the queue left jobs behind")
            direct_cpu, direct_real = timed(direct, dict(environment, KZW_ARG0=tervalix))
            loads.append(os.getloadavg()[0])
            rows.append((queue_cpu / jobs, direct_cpu / jobs, queue_real / jobs, direct_real / jobs))
            print(f"round {round_number + 1}: a job's CPU s queue {rows[-1][0]:.4f} direct {rows[-1][1]:.4f}, "
                  f"real s queue {rows[-1][2]:.4f} direct {rows[-1][3]:.4f}", flush=True)
        median = [statistics.median(column) for column in zip(*rows)]
        ratio = statistics.median(row[0] / row[1] for row in rows)
        print(f"median of {rounds} rounds of {jobs} jobs, {workers} workers: a job's CPU s queue {median[0]:.4f} direct {median[1]:.4f}"
              f" (real {median[2]:.4f} / {median[3]:.4f}); CPU ratio queue / direct {ratio:.3f};"
              f" load average {min(loads):.0f} to {max(loads):.0f}")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
