#!/usr/bin/env python3
"""Runs a program as a terminal would for Ctrl+C tests, and says how it ended.

    signalrun.py STATUS_FILE PROGRAM [ARGUMENTS...]

The wrapper becomes the leader of a process group of its own (so that
"kill -INT -- -PID" reaches the program and everything it starts, as a
terminal's Ctrl+C does) and starts the program with SIGINT and SIGTERM at
their default actions: a non-interactive shell starts background commands
with SIGINT ignored. It writes the program's process id to STATUS_FILE.pid,
and once the program has ended, "signal N" (it died by signal N) or "exit N"
to STATUS_FILE. The wrapper itself ignores both signals.
"""
import os
import signal
import subprocess
import sys


def main():
    status_file = sys.argv[1]
    os.setsid()
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, signal.SIG_IGN)

    def defaults():
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        signal.signal(signal.SIGTERM, signal.SIG_DFL)

    child = subprocess.Popen(sys.argv[2:], preexec_fn=defaults)
    with open(status_file + ".pid", "w") as f:
        f.write("%d\n" % child.pid)
    code = child.wait()
    with open(status_file + ".tmp", "w") as f:
        f.write("signal %d\n" % -code if code < 0 else "exit %d\n" % code)
    os.rename(status_file + ".tmp", status_file)


main()
