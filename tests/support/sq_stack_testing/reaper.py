"""What a test run must not leave behind, and the reaper that ends it when the
test process dies before it could do so itself.

A tmux server and what runs in its panes are not children of the test
process: a timeout of ctest, which kills the test process and its children,
or a kill -9 of the test would leave them running. So every such thing is
recorded in LEFTOVERS when it starts, and each record is also written to a
pipe read by the reaper: a small process of its own session, started by the
pytest plugin (plugin), that is no child of the test either. The test ends
each thing itself on the normal path and forgets it; when the pipe reaches
its end without a last "done" (the test process died), the reaper ends
whatever is still recorded.

What can be recorded (a kind and a value):
  session PID    every process of the terminal session PID: a pane's
                 processes, whatever they started, jobs and Wine included
  tmux SOCKET    the tmux server on that socket
  group PGID     the process group of the test process and its children
  folder PATH    a temporary folder, deleted

Run as a script, this file is the reaper: it reads the records from
standard input. It needs nothing but Python's own modules."""

import os
import shutil
import signal
import subprocess
import sys

# The order in which things are ended: the processes first, then the
# servers they ran under, then their folders.
KINDS = ("session", "tmux", "group", "folder")
DONE = "done"


def processes():
    """(pid, process group, session, command line) of every process there
    is, zombies aside."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{name}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue  # gone meanwhile
        if fields[0] != "Z":
            found.append((int(name), int(fields[2]), int(fields[3]), command))
    return found


def kill_all(select, rounds=5):
    """SIGKILL every process for which select(pid, group, session, command)
    holds, again until none is left (one may start another meanwhile)."""
    for _ in range(rounds):
        chosen = [p[0] for p in processes() if p[0] != os.getpid() and select(*p)]
        if not chosen:
            return
        for pid in chosen:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass


def end(kind, value, own_group_too=False):
    """End one recorded thing. The test process ends the members of its own
    group but itself; the reaper, once the test process is gone, all of
    them ('own_group_too')."""
    if kind == "session":
        kill_all(lambda pid, group, session, command: session == int(value))
    elif kind == "tmux":
        if os.path.exists(value):
            subprocess.run(["tmux", "-S", value, "kill-server"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10,
                           check=False)
        # A server that did not answer: its command line names its socket.
        kill_all(lambda pid, group, session, command: f" {value} " in f" {command} ")
    elif kind == "group":
        me = os.getpid()
        kill_all(lambda pid, group, session, command: group == int(value)
                 and (own_group_too or pid != me))
    elif kind == "folder":
        shutil.rmtree(value, ignore_errors=True)


def end_in_order(things, own_group_too=False):
    """End every (kind, value) of 'things', the kinds in the order of KINDS;
    a failure to end one does not keep the others."""
    for kind in KINDS:
        for thing_kind, value in list(things):
            if thing_kind == kind:
                try:
                    end(kind, value, own_group_too)
                except Exception:  # the others go all the same
                    pass


class Leftovers:
    """The things a test run has started or made that would outlive it, in
    the order recorded, each told to the reaper too once it runs."""

    def __init__(self):
        """Nothing recorded, no reaper yet."""
        self.things = {}
        self.pipe = None

    def add(self, kind, value):
        """Record a thing to end (see the module's list of kinds)."""
        assert kind in KINDS, kind
        self.things[(kind, str(value))] = None
        self.tell(f"{kind} {value}")

    def end(self, kind, value):
        """End a recorded thing now, and forget it."""
        end(kind, str(value))
        self.forget(kind, value)

    def forget(self, kind, value):
        """Forget a thing that has ended by itself or been ended."""
        if (kind, str(value)) in self.things:
            del self.things[(kind, str(value))]
            self.tell(f"forget {kind} {value}")

    def end_all(self):
        """End everything still recorded, and forget it."""
        things = list(self.things)
        end_in_order(things)
        for kind, value in things:
            self.forget(kind, value)

    def tell(self, line):
        """Pass one line to the reaper, if it runs."""
        if self.pipe is not None:
            os.write(self.pipe, (line + "\n").encode())

    def start_reaper(self):
        """Start the reaper, detached from this process, and tell it what is
        already recorded. The pipe's write end stays with this process alone
        (file descriptors are not inherited), so its death ends the pipe."""
        read_end, self.pipe = os.pipe()
        try:
            starter = subprocess.Popen([sys.executable, "-B", os.path.abspath(__file__)],
                                       stdin=read_end, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
        finally:
            os.close(read_end)
        # The starter forks the reaper and exits at once.
        starter.wait(timeout=30)
        for kind, value in self.things:
            self.tell(f"{kind} {value}")

    def stop_reaper(self):
        """Tell the reaper that all went as it should, and let it go."""
        if self.pipe is not None:
            self.tell(DONE)
            os.close(self.pipe)
            self.pipe = None


# The one record of the test process.
LEFTOVERS = Leftovers()


def main():
    """The reaper: leave the starter's process (so that it is nobody's child
    but init's), read the records until the pipe ends, and end what is
    still recorded unless the last line was 'done'."""
    if os.fork():
        os._exit(0)
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, signal.SIG_IGN)
    things, last = {}, None
    for raw in sys.stdin.buffer:
        last = raw.decode(errors="replace").rstrip("\n")
        words = last.split(" ", 2)
        if words[0] == "forget" and len(words) == 3:
            things.pop((words[1], words[2]), None)
        elif words[0] in KINDS and len(words) >= 2:
            things[(words[0], last.split(" ", 1)[1])] = None
    if last != DONE:
        end_in_order(list(things), own_group_too=True)


if __name__ == "__main__":
    main()
