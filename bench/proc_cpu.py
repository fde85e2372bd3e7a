"""CPU time of processes from /proc, for the web benchmarks."""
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
