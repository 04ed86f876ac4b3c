"""A terminal of the test's own: a pseudo-terminal that the test process
opens (pexpect), one process started on it, and a model of its screen
(screen.Screen) that shows what a person at that terminal would read.

Starting:
    term = Terminal(command)              the program itself on the pty
    Terminal(command, stty=["-echo"])     with terminal settings first
    Terminal(command, ignore=[SIGINT])    with a signal ignored on entry
    Terminal(command, setsid=True)        in a session of its own: the pty is
                                          its standard input but not its
                                          controlling terminal
    Terminal(command, env={...}, cwd=d)   a variable more, another folder
    Terminal(command, output=d)           standard output and the error
                                          stream to the files d/out and
                                          d/err: the pty is standard input
                                          alone
    term.open_device()                    the pty's far end (/dev/pts/N) for
                                          a program started elsewhere, as
                                          `sq_stack < /dev/pts/N` from
                                          another terminal
    shell = Shell(folder)                 an interactive dash on the pty
    shell.run(command, line="{job} &")    the command as the shell's job,
                                          started by that shell line
    shell.run(command, typed="abc")       and "abc" typed right after that
                                          line, before the job starts
    shell.command(line)                   a line for the shell itself, up to
                                          its next prompt
    shell.shown()                         the screen's lines, without the
                                          shell's prompt before them

Reading:
    term.lines()                  the screen's lines, as they show
    term.output                   every byte that has reached the terminal
    term.wait_until(what, test)   wait until test(lines) holds
    term.wait_for(what, test)     wait until test() holds, reading meanwhile
    term.wait_for_prompt(p, n)    until prompt p has shown n times and ends
                                  the screen (counted since forget())
    term.forget()                 the screen keeps only its last line

Typing: term.type(text) sends keys or a whole paste as they are (ENTER,
UP and ctrl("c") name a few; a line break is "\r"); type_line(text) adds
Enter; answer([(prompt, n, text), ...]) types each after its prompt.

The terminal and its process:
    term.settings()        termios.tcgetattr of the pty now, also after the
                           process ended; is_raw(settings) for the pause's
    term.start_settings    the settings as the process started
    term.pid               the program's process (shell: its last job's)
    term.signal(sig), term.running()
    term.wait_for_exit()   the exit status as subprocess gives it (-N for
                           signal N); shell.wait_for_end(), shell.status()
                           (the shell's $?), shell.end_the_pause(before)
                           (a key, then the settings and $? checked)
    term.hang_up()         close the pty's master side, as a window closes
    term.close()           hang up, end whatever is left in the session

Every wait fails after RUN_TIMEOUT, with the end of the screen in its
message.

Nothing outlives the test: the test process holds the pty's master side
alone, so when it ends, even by kill -9, the kernel hangs the terminal up.
The session's leader gets SIGHUP and ends; the foreground job gets SIGHUP
when it does; a stopped job, orphaned, gets SIGHUP and SIGCONT; and a job
that ignores SIGHUP finds its reads and writes failing and ends. Only a
process that neither uses the terminal nor minds SIGHUP would stay; no test
starts one. A program that a test starts beside the terminal and stops
runs in a process group of its own in the test's session: the test's end
orphans that group, and the kernel sends its stopped member SIGHUP and
SIGCONT (in a session of its own, it would stay stopped)."""

import fcntl
import os
import shlex
import signal
import struct
import subprocess
import termios
import time

import pexpect

from sq_stack_testing import texts
from sq_stack_testing.program import RUN_TIMEOUT, process_state, wait_for
from sq_stack_testing.screen import Screen

WIDTH, HEIGHT = 100, 40

# The only variables a process on the terminal sees, besides those a test
# adds. A dumb terminal: programs that care send it no escape sequences.
CLEAN_ENVIRONMENT = {"TERM": "dumb", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"}

# How long a pause must still be waiting before a test calls it waiting.
PAUSE_HOLDS = 1.0

# Keys as a terminal sends them.
ENTER = "\r"
UP = "\x1b[A"

# ioctl: the number N of a pty's far end, /dev/pts/N, asked of its master.
TIOCGPTN = 0x80045430


def ctrl(letter):
    """The key Ctrl-'letter'."""
    return chr(ord(letter.upper()) - ord("@"))


def is_raw(settings):
    """Whether termios 'settings' have no line editing and no echo."""
    return not settings[3] & (termios.ICANON | termios.ECHO)


def session_members(session):
    """The processes of terminal session 'session', zombies aside."""
    found = []
    for name in os.listdir("/proc"):
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue  # no process, or gone meanwhile
        if fields[0] != "Z" and int(fields[3]) == session:
            found.append(int(name))
    return found


def end_session(session):
    """SIGKILL every process of 'session', again until none is left (one may
    start another meanwhile)."""
    for _ in range(5):
        members = session_members(session)
        if not members:
            return
        for pid in members:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


# ============================ The terminal ==================================


class Terminal:
    """A pseudo-terminal of the test's own with 'command' (a list of words)
    started on it; see the module's description. Used as a context manager,
    or closed with close()."""

    def __init__(self, command, env=None, cwd=None, stty=None, ignore=(), setsid=False,
                 output=None):
        """Start 'command' with CLEAN_ENVIRONMENT and 'env', in 'cwd' or the
        test's own folder; 'stty' (a list of words) gives the terminal
        settings of its own first, as another program may have left them.
        It starts with every signal at its usual action but those in
        'ignore', which are ignored; with 'setsid', in a new session
        (setsid --wait); with 'output' (a folder), its standard output and
        error stream are the files 'out' and 'err' there."""
        self.screen = Screen()
        self.output = b""
        self.ended = False  # the pty has reached its end of file
        words = ["setsid", "--wait", *command] if setsid else list(command)

        def prepare():
            # In the child, on the pty, just before the command starts: every
            # signal at its usual action but those in 'ignore' (Python
            # ignores SIGPIPE and SIGXFSZ, which would be passed on).
            signal.pthread_sigmask(signal.SIG_SETMASK, [])
            for sig in signal.valid_signals() - {signal.SIGKILL, signal.SIGSTOP}:
                if signal.getsignal(sig) == signal.SIG_IGN:
                    signal.signal(sig, signal.SIG_DFL)
            for sig in ignore:
                signal.signal(sig, signal.SIG_IGN)
            if stty:
                subprocess.run(["stty", *stty], check=True, timeout=RUN_TIMEOUT)
            if output is not None:
                for fd, name in [(1, "out"), (2, "err")]:
                    file = os.open(os.path.join(output, name),
                                   os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
                    os.dup2(file, fd)
                    os.close(file)

        self.spawn = pexpect.spawn(words[0], words[1:], env={**CLEAN_ENVIRONMENT, **(env or {})},
                                   cwd=cwd, dimensions=(HEIGHT, WIDTH), preexec_fn=prepare)
        self.spawn.delaybeforesend = None
        self.start_settings = self.settings()
        self.sessions = [self.spawn.pid]
        self.pid = self.spawn.pid
        if setsid:
            self.pid = self.only_child(self.spawn.pid)
            self.sessions.append(self.pid)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def only_child(self, parent):
        """The process that 'parent' has started, once it is there."""
        path = f"/proc/{parent}/task/{parent}/children"

        def children():
            try:
                with open(path) as f:
                    return f.read().split()
            except FileNotFoundError:
                return []

        self.wait_for(f"the child of process {parent}", children)
        return int(children()[0])

    def wait_for(self, what, condition):
        """wait_for, taking in the terminal's output meanwhile; the failure
        shows the end of the screen."""
        def after_reading():
            self.pump()
            return condition()
        wait_for(what, after_reading,
                 seen=lambda: f"; the screen ends: {self.screen.lines()[-5:]!r}")

    # ---------------------------------------------------------------- output

    def pump(self, timeout=0.02):
        """Take in what reaches the terminal within 'timeout' seconds."""
        if self.ended or self.spawn.closed:
            time.sleep(timeout)
            return
        try:
            data = self.spawn.read_nonblocking(65536, timeout)
        except pexpect.TIMEOUT:
            return
        except pexpect.EOF:
            self.ended = True
            return
        self.output += data
        self.screen.feed(data)

    def lines(self):
        """The screen's lines as shown now (see Screen.lines)."""
        self.pump(0)
        return self.screen.lines()

    def forget(self):
        """Count what follows alone: the screen keeps only its last line."""
        self.pump(0)
        self.screen.forget()

    def wait_until(self, what, condition):
        """Take in output until condition(lines) holds; fail on time-out, or
        once the output has ended without it."""
        deadline = time.monotonic() + RUN_TIMEOUT
        while not condition(self.screen.lines()):
            if self.ended or time.monotonic() > deadline:
                why = "the output ended" if self.ended else f"not within {RUN_TIMEOUT} s"
                raise AssertionError(f"{what} showing: {why}; the screen ends: "
                                     f"{self.screen.lines()[-5:]!r}")
            self.pump()

    def wait_for_prompt(self, prompt, count):
        """Wait until 'prompt' (without blanks at its ends) has shown 'count'
        times since the screen was last forgotten, answers included, and the
        last time ends the screen, waiting for its answer."""
        prompt = prompt.strip()
        self.wait_until(f"prompt {count} {prompt!r}", lambda lines: bool(lines)
                        and lines[-1].endswith(prompt)
                        and sum(prompt in line for line in lines) == count)

    def answer(self, script):
        """For each (prompt, count, answer) of 'script': wait until 'prompt'
        has shown 'count' times, then type 'answer' and Enter."""
        for prompt, count, answer in script:
            self.wait_for_prompt(prompt, count)
            self.type_line(answer)

    # ---------------------------------------------------------------- input

    def type(self, text):
        """Send 'text' (keys, or a whole paste) to the terminal at once."""
        self.spawn.send(text.encode() if isinstance(text, str) else text)

    def type_line(self, text):
        """Type 'text', then Enter."""
        self.type(text + ENTER)

    # ---------------------------------------------------------------- state

    def settings(self):
        """The terminal's settings now, as termios.tcgetattr gives them."""
        assert not self.spawn.closed, "the terminal has been hung up"
        return termios.tcgetattr(self.spawn.child_fd)

    def open_device(self):
        """A new descriptor, for reading and writing, of the pty's far end
        (/dev/pts/N): the standard input of a program started elsewhere, on
        which this is not the controlling terminal (nor the test's). The
        caller closes it."""
        number = struct.unpack("I", fcntl.ioctl(self.spawn.child_fd, TIOCGPTN, bytes(4)))[0]
        return os.open(f"/dev/pts/{number}", os.O_RDWR | os.O_NOCTTY)

    def signal(self, sig):
        """Send signal 'sig' to the program."""
        os.kill(self.pid, sig)

    def running(self):
        """Whether the program is there and has not ended."""
        if self.pid == self.spawn.pid:
            return self.spawn.isalive()
        return process_state(self.pid) not in (None, "Z")

    def wait_for_exit(self):
        """Wait until the started process has ended and its output has all
        arrived; return its exit status, or -N for a death by signal N."""
        self.wait_for("the end of the program", lambda: not self.spawn.isalive())
        deadline = time.monotonic() + 1.0
        while not self.ended and not self.spawn.closed and time.monotonic() < deadline:
            self.pump()
        if self.spawn.signalstatus is not None:
            return -self.spawn.signalstatus
        return self.spawn.exitstatus

    def quit_at_the_pause(self, key, pause_shown):
        """Answer 0 at the menu and wait until pause_shown(lines) holds; fail
        unless the pause is still waiting a while later, and 'key' then
        ends the run with status 0."""
        self.type_line("0")
        self.wait_until("the pause", pause_shown)
        time.sleep(PAUSE_HOLDS)
        assert self.running(), "the pause waits for a key"
        self.type(key)
        status = self.wait_for_exit()
        assert status == 0, f"exit status {status}"

    # ---------------------------------------------------------------- the end

    def hang_up(self):
        """Close the master side of the pty, as a terminal window that is
        closed: the kernel hangs the terminal up. Its settings can no
        longer be read."""
        if not self.spawn.closed:
            self.spawn.ptyproc.fileobj.close()
            self.spawn.ptyproc.closed = self.spawn.closed = True

    def close(self):
        """Hang up, end every process left in the terminal's sessions, and
        wait for the started one."""
        self.hang_up()
        for session in self.sessions:
            end_session(session)
        self.spawn.wait()


# ============================ A shell on it =================================

SHELL_PROMPT = "$ "


class Shell(Terminal):
    """An interactive dash on the terminal, working in 'folder', from which
    the program is started as a job (run). dash puts back no terminal
    settings of its own, so what a job leaves is what the next command
    gets. 'pid' is the last job's process."""

    def __init__(self, folder):
        """Start the shell and wait for its prompt."""
        super().__init__(["dash", "-i"], env={"PS1": SHELL_PROMPT}, cwd=folder)
        self.folder = folder
        self.pid = None
        self.wait_until("the shell's prompt", lambda lines: lines[-1:] == [SHELL_PROMPT.strip()])

    def path(self, name):
        """The path of the file 'name' in the shell's folder."""
        return os.path.join(self.folder, name)

    def run(self, command, line="{job}", menu=texts.CHOICE_PROMPT, typed=""):
        """Forget the screen, then start 'command' (a list of words) as a job
        without core files (SIGQUIT would write one): the shell line 'line'
        runs it where it says {job}, and 'typed' follows it at once, for
        whatever reads the terminal before the job does. Wait until its
        process is there and, unless 'menu' is None, until that prompt has
        shown."""
        first, *rest = command
        if os.sep in first:
            first = os.path.abspath(first)
        with open(self.path("job.sh"), "w") as f:
            f.write(f"ulimit -c 0\necho $$ > pid.new\nmv pid.new pid\n"
                    f"exec {shlex.join([first, *rest])}\n")
        if os.path.exists(self.path("pid")):
            os.remove(self.path("pid"))  # an earlier job's
        self.forget()
        self.type_line(line.format(job="sh job.sh"))
        self.type(typed)
        self.wait_for("the job's process number", lambda: os.path.exists(self.path("pid")))
        with open(self.path("pid")) as f:
            self.pid = int(f.read())
        if menu is not None:
            self.wait_for_prompt(menu, 1)

    def command(self, line):
        """Type the shell line 'line' at the shell's prompt and wait for its
        next prompt."""
        self.forget()
        self.type_line(line)
        self.wait_for_prompt(SHELL_PROMPT, 2)  # the line's own, and the next

    def quit_to_the_pause(self):
        """Answer 0 and wait until the pause has the terminal in raw mode."""
        self.type_line("0")
        self.wait_until("the pause", lambda lines: lines[-1:] == [texts.PAUSE])
        self.wait_for("raw mode at the pause", lambda: is_raw(self.settings()))

    def wait_for_end(self):
        """Wait until the job has ended, however it ended."""
        self.wait_for("the end of the program", lambda: not self.running())

    def end_the_pause(self, before, status=0):
        """Type a key at the pause and wait for the job's end; fail unless
        the terminal's settings are 'before' again and the job's exit
        status is 'status'."""
        self.type("x")
        self.wait_for_end()
        assert before == self.settings(), "the settings before and after"
        assert status == self.status(), "exit status"

    def shown(self):
        """The screen's lines as shown now, without the shell's prompt
        before them."""
        return [line.removeprefix(SHELL_PROMPT) for line in self.lines()]

    def status(self):
        """The shell's $? as it prints it on a line of its own."""
        def statuses():
            return [line for line in self.shown() if line.startswith("status ")]
        shown = len(statuses())
        self.type_line('echo "status $?"')
        self.wait_until("the shell's answer", lambda lines: len(statuses()) > shown)
        return int(statuses()[-1].split()[1])

    def recover(self):
        """After a run that went wrong: kill the job if it still runs (or is
        stopped), and give the terminal sane settings back if it was left
        without echo, as a user would, so that the shell serves the next
        run."""
        if self.pid is not None and self.running():
            os.kill(self.pid, signal.SIGKILL)
            self.wait_for_end()
        if is_raw(self.settings()):
            self.type_line("stty sane")
            self.wait_for("sane settings", lambda: not is_raw(self.settings()))
