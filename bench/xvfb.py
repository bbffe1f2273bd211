"""An Xvfb of the benchmarks' own, on a display it picks itself (-displayfd),
for bench/run-startup and bench/run-startup-wine."""
import os
import subprocess
import sys


def start_xvfb():
    """Starts the server; gives its process and its display (":N")."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=[write],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        display = pipe.readline().strip()
    if not display:
        sys.exit(f"{os.path.basename(sys.argv[0])}: Xvfb did not start")
    return server, f":{display}"
