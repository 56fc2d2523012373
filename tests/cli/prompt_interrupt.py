#!/usr/bin/env python3
"""kestrova-cli.exe's secret prompts on a console under Wine.

Usage: prompt_interrupt.py WINE CLI.EXE WINEPREFIX_TEMPLATE
       prompt_interrupt.py WINE CLI.EXE WINEPREFIX --apply PLAN

Each case runs the program on a pseudo-terminal (Wine gives it a console
there), waits for the prompt, types a secret and ends the line or presses
Ctrl+C. Ctrl+C at the prompt ends the command as stopped (exit 130) before
anything is sent; a typed line is taken and judged. The secret is never
shown.

The first form asks before any link is opened (set, wifi-set, which have no
stop handler yet): run it in a network namespace of its own, where a link
would find only the loopback. The second runs apply with PLAN, whose pppoe
line makes it ask after discovery, with its stop handler installed: run it
in the host side of a segment with the simulator, in the wine prefix given.
"""
import os
import re
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time

WINE, CLI, TEMPLATE = sys.argv[1:4]
APPLY_PLAN = sys.argv[5] if len(sys.argv) > 5 and sys.argv[4] == "--apply" else None
SECRET = "Hush-Hush-7"
MAC = "02:4b:00:00:00:01"
BOUND_S = 120  # Wine's first start in a fresh prefix can take long on a loaded machine


def shown(output):
    """The text a terminal shows: Wine's console draws each character between
    cursor controls and moves the cursor over a blank."""
    text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or "1"), output)
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)
    return text.replace("\r", "")


def run_case(prefix, args, prompt, keys):
    """Output and exit status of one run; keys are typed once the prompt shows."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["WINEPREFIX"] = prefix
        os.environ["WINEDEBUG"] = "-all"
        os.execv(WINE, [WINE, CLI] + args)
    output = b""
    typed = False
    deadline = time.monotonic() + BOUND_S
    status = None
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                chunk = b""
            output += chunk
        # Wine's console takes its terminal (no echo, no line editing) only
        # once the read has begun: keys typed before that would be echoed
        # and kept by the terminal itself, as type-ahead is under Wine.
        if not typed and prompt.encode() in output and not termios.tcgetattr(fd)[3] & termios.ECHO:
            for key in keys:
                os.write(fd, key.encode())
                # The console takes the keys as they come; Ctrl+C after the
                # text, as a user would press it.
                time.sleep(0.3)
            typed = True
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
    else:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        status = None
    # What the console wrote last is still on its way.
    while True:
        ready, _, _ = select.select([fd], [], [], 1.0)
        if not ready:
            break
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        output += chunk
    os.close(fd)
    code = os.waitstatus_to_exitcode(status) if status is not None else None
    return shown(output.decode("utf-8", "replace")), code, typed


def main():
    work = tempfile.mkdtemp(prefix="kestrova-prompt-")
    prefix = TEMPLATE if APPLY_PLAN else os.path.join(work, "prefix")
    failures = []
    try:
        if not APPLY_PLAN:
            subprocess.run(["cp", "-a", TEMPLATE, prefix], check=True)
        pppoe = ["set", MAC, "--pppoe", "--pppoe-user", "u"]
        wifi = ["wifi-set", MAC, "--ssid", "Yard", "--enc", "wpa-aes"]
        apply = ["apply", APPLY_PLAN or "", "--wait", "2000"]
        # (what, args, prompt, keys, exit code, text the output holds)
        cases = [
            ("Ctrl+C at apply's password prompt", apply, "PPPoE password:", [SECRET, "\x03"], 130,
             "stopped before it was sent"),
        ] if APPLY_PLAN else [
            ("Ctrl+C at the password prompt", pppoe, "PPPoE password:", [SECRET, "\x03"], 130, None),
            ("Ctrl+C at the key prompt", wifi, "Wireless key:", [SECRET, "\x03"], 130, None),
            ("Ctrl+C before anything is typed", pppoe, "PPPoE password:", ["\x03"], 130, None),
            # A typed line is taken: too long here, so it is refused before
            # any link is opened.
            ("a typed password", pppoe, "PPPoE password:", [SECRET * 3 + "\r"], 2,
             "the PPPoE password: at most 32 bytes (33 were given)."),
        ]
        for what, args, prompt, keys, expected, said in cases:
            output, code, typed = run_case(prefix, args, prompt, keys)
            problems = []
            if not typed:
                problems.append("the prompt never showed")
            if code != expected:
                problems.append("exit %s, not %d" % (code, expected))
            if SECRET in output:
                problems.append("the secret was shown")
            if said is not None and said not in output:
                problems.append("it did not say %r" % said)
            print("%s: %s" % (what, "; ".join(problems) if problems else "ok"))
            if problems:
                failures.append(what)
                print("--- its terminal:\n" + output)
    finally:
        if not APPLY_PLAN:
            subprocess.run(["env", "WINEPREFIX=" + prefix, os.path.join(os.path.dirname(WINE), "wineserver"), "-k"],
                           stderr=subprocess.DEVNULL, check=False)
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("prompt_interrupt: FAIL: " + ", ".join(failures))
        return 1
    print("prompt_interrupt: PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
