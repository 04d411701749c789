#!/usr/bin/env python3
"""Runs a command the way a person at a terminal would, for scripts/stock-debian-check.sh.

The command runs on a new pseudo-terminal (or, with --no-terminal, with no input at all, as CI runs
it); its output is copied to standard output and to the log. With --interrupt-when FILE, once
FILE exists Ctrl-C is typed on the terminal, and the command then has --stop-seconds to end. A
command still running after --seconds is ended (its process group) and the run fails.

Exits with the command's exit status (128 + N when signal N ended it), or 124 when the time limit
ended it, 125 when it did not end after Ctrl-C, 126 when it ended before FILE appeared. With
--times FILE it writes "interrupted SECONDS" and "ended SECONDS" lines, counted from the start.
"""

import argparse
import os
import pty
import select
import signal
import subprocess
import sys
import time


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--log", required=True, help="file that receives a copy of the output")
    parser.add_argument("--seconds", type=float, required=True, help="time limit of the command")
    parser.add_argument("--interrupt-when", metavar="FILE", help="type Ctrl-C once FILE exists")
    parser.add_argument("--stop-seconds", type=float, default=60,
                        help="how long the command may take to end after Ctrl-C")
    parser.add_argument("--no-terminal", action="store_true",
                        help="no terminal: the command's input is empty")
    parser.add_argument("--times", metavar="FILE", help="file for the times of Ctrl-C and the end")
    parser.add_argument("command", nargs="+")
    arguments = parser.parse_args()
    if arguments.interrupt_when and arguments.no_terminal:
        parser.error("--interrupt-when types on the terminal, which --no-terminal leaves out")
    return arguments


def exit_status(wait_status):
    if os.WIFSIGNALED(wait_status):
        return 128 + os.WTERMSIG(wait_status)
    return os.WEXITSTATUS(wait_status)


def end_group(pid):
    """Ends the command's process group: SIGTERM, then SIGKILL after ten seconds."""
    for sig, grace in ((signal.SIGTERM, 10), (signal.SIGKILL, 5)):
        try:
            os.killpg(pid, sig)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            if os.waitpid(pid, os.WNOHANG) != (0, 0):
                return
            time.sleep(0.2)


class Run:
    """One run of the command: its output stream, its clock and what has happened so far."""

    def __init__(self, arguments, log):
        self.arguments = arguments
        self.log = log
        self.start = time.monotonic()
        self.interrupted_at = None
        self.times = []

    def elapsed(self):
        return time.monotonic() - self.start

    def copy(self, data):
        sys.stdout.buffer.write(data)
        sys.stdout.buffer.flush()
        self.log.write(data)
        self.log.flush()

    def say(self, text):
        self.copy(f"run-on-terminal.py: {text}\n".encode())

    def start_command(self):
        """Starts the command in a process group of its own; returns its pid and output fd."""
        if self.arguments.no_terminal:
            child = subprocess.Popen(self.arguments.command, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     start_new_session=True)
            return child.pid, child.stdout.fileno(), child
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.execvp(self.arguments.command[0], self.arguments.command)
            finally:
                os._exit(127)
        return pid, fd, None

    def read_output(self, fd):
        """Copies what the command wrote within a short wait: "data", "quiet" or "closed"."""
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            return "quiet"
        try:
            data = os.read(fd, 65536)
        except OSError:  # the terminal's other side closed: the command has ended
            return "closed"
        if not data:
            return "closed"
        self.copy(data)
        return "data"

    def step(self, pid, fd):
        """Types Ctrl-C when it is time, or ends the command when it overran; a status or None."""
        wanted = self.arguments.interrupt_when
        if wanted and self.interrupted_at is None and os.path.exists(wanted):
            self.interrupted_at = self.elapsed()
            self.times.append(f"interrupted {self.interrupted_at:.1f}")
            self.say(f"{wanted} is there after {int(self.interrupted_at)} s: typing Ctrl-C")
            os.write(fd, b"\x03")
        if self.interrupted_at is not None:
            if self.elapsed() - self.interrupted_at > self.arguments.stop_seconds:
                self.say(f"the command did not end {self.arguments.stop_seconds:.0f} s after Ctrl-C")
                end_group(pid)
                return 125
        elif self.elapsed() > self.arguments.seconds:
            self.say(f"the command ran past its time limit of {self.arguments.seconds:.0f} s")
            end_group(pid)
            return 124
        return None

    def run(self):
        pid, fd, child = self.start_command()
        output_open = True
        status = None
        while status is None:
            if output_open:
                output_open = self.read_output(fd) != "closed"
            else:
                time.sleep(0.2)
            done, wait_status = os.waitpid(pid, os.WNOHANG)
            if not done:
                status = self.step(pid, fd)
                continue
            status = exit_status(wait_status)
            # What it wrote last may still be on the way.
            while output_open and self.read_output(fd) == "data":
                pass
            if self.arguments.interrupt_when and self.interrupted_at is None:
                self.say(f"the command ended (status {status}) before "
                         f"{self.arguments.interrupt_when} appeared")
                status = 126
        if child is None:
            os.close(fd)
        self.times.append(f"ended {self.elapsed():.1f}")
        return status


def main():
    arguments = parse_arguments()
    with open(arguments.log, "ab") as log:
        run = Run(arguments, log)
        status = run.run()
    if arguments.times:
        with open(arguments.times, "w", encoding="utf-8") as times:
            times.write("\n".join(run.times) + "\n")
    return status


if __name__ == "__main__":
    sys.exit(main())
