"""CPU time of processes and their threads from /proc, for the web
benchmarks."""
import os

HZ = os.sysconf('SC_CLK_TCK')


def _stat(pid):
    # The fields after the command name, which may hold anything.
    with open(f'/proc/{pid}/stat') as f:
        return f.read().rsplit(')', 1)[1].split()


def cpu_seconds(pids):
    """User and system time of these processes (those still there)."""
    total = 0
    for pid in pids:
        try:
            fields = _stat(pid)
            total += int(fields[11]) + int(fields[12])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / HZ


def session_pids(leader):
    """Every process of the session that leader heads: a browser's all."""
    out = []
    for name in os.listdir('/proc'):
        if name.isdigit():
            try:
                if int(_stat(name)[3]) == leader:
                    out.append(int(name))
            except (FileNotFoundError, ProcessLookupError, IndexError):
                pass
    return out


def thread_seconds(pids):
    """User and system time of each thread of these processes:
    {(pid, tid): (process type, thread name, seconds)}, the process type
    being what Chromium names its processes by (--type=renderer, ...)."""
    out = {}
    for pid in pids:
        try:
            # Chromium writes its process title as one line over argv.
            with open(f'/proc/{pid}/cmdline') as f:
                args = f.read().replace('\0', ' ').split()
            kind = next((a[len('--type='):] for a in args if a.startswith('--type=')), 'browser')
            for tid in os.listdir(f'/proc/{pid}/task'):
                with open(f'/proc/{pid}/task/{tid}/stat') as f:
                    stat = f.read()
                fields = stat.rsplit(')', 1)[1].split()
                name = stat[stat.index('(') + 1:stat.rindex(')')]
                out[(pid, tid)] = (kind, name, (int(fields[11]) + int(fields[12])) / HZ)
        except (FileNotFoundError, ProcessLookupError):
            pass
    return out
