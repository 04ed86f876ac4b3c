"""A real terminal for the tests: a tmux server of the test's own, on a socket
in a temporary folder that goes with it, with one pane of a fixed size
started from a clean environment. A test types keys into the pane and reads
its screen back. ProgramPane runs the program from a wrapper script that
records `stty -a` before and after and the exit status; Shell runs an
interactive dash, from which the program is started as a job.

Whatever runs in a pane ends by itself within the test file's time limit
(it runs under timeout(1)), and the server and every process of the pane's
session are recorded in the reaper's LEFTOVERS, so that they go even when
the test process is killed."""

import os
import shlex
import signal
import subprocess
import tempfile
import time

import pytest

from sq_stack_testing import texts
from sq_stack_testing.program import under_test
from sq_stack_testing.reaper import LEFTOVERS
from sq_stack_testing.settings import skip_unless, time_limit

WIDTH, HEIGHT = 100, 40
SCREEN_TIMEOUT = 10.0  # seconds to wait for something to show on the screen
COMMAND_TIMEOUT = 10  # seconds for one tmux or stty command

# The only variables the pane's command sees, besides those a test adds.
CLEAN_ENVIRONMENT = {"TERM": "screen", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"}

# How long a pause must still be waiting before a test calls it waiting.
PAUSE_HOLDS = 1.0

# The texts as the screen shows them: the captured lines lose the blanks
# around them.
CHOICE_PROMPT = texts.CHOICE_PROMPT.strip()
SHELL_PROMPT = "$ "


def wait_for(what, condition, timeout=SCREEN_TIMEOUT, seen=lambda: ""):
    """Poll until condition() holds; on time-out fail, saying 'what' did not
    happen and adding what seen() tells of the state at that time."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {timeout} s{seen()}")
        time.sleep(0.05)


def process_state(pid):
    """The state of process 'pid' as /proc shows it (S sleeping, T stopped,
    Z ended but not yet waited for...), or None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


def is_raw(stty):
    """Whether `stty -a` shows the pause's raw mode: no line editing, no echo."""
    words = stty.split()
    return "-icanon" in words and "-echo" in words


class Pane:
    """A tmux server of its own with one pane, and a temporary folder that
    holds the server's socket and whatever the test puts there. Used as a
    context manager, or closed with close()."""

    def __init__(self, timeout=SCREEN_TIMEOUT):
        """Make the folder; the pane starts with start()."""
        self.folder = tempfile.mkdtemp(prefix="sq-stack-tmux-")
        LEFTOVERS.add("folder", self.folder)
        self.timeout = timeout
        self.socket = self.path("tmux.socket")
        self.session = None
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("TMUX")}
        self.env["LANG"] = "C.UTF-8"

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def start(self, command, env=None, folder=None):
        """Start the server and the pane, which runs 'command' (a list of
        words) with only CLEAN_ENVIRONMENT and 'env', in 'folder' or else
        in the test's own working folder, for the test file's time limit
        at most."""
        variables = [f"{k}={v}" for k, v in {**CLEAN_ENVIRONMENT, **(env or {})}.items()]
        LEFTOVERS.add("tmux", self.socket)
        self.tmux("new-session", "-d", "-x", str(WIDTH), "-y", str(HEIGHT),
                  "-c", folder or os.getcwd(),
                  shlex.join(["env", "-i", *variables,
                              "timeout", "-k", "5", str(time_limit()), *command]))
        # The pane's first process leads the pane's terminal session.
        self.session = int(self.tmux("display", "-p", "#{pane_pid}").strip())
        LEFTOVERS.add("session", self.session)

    def tmux(self, *args):
        """Run one tmux command on this test's own server; return its output."""
        return subprocess.run(["tmux", "-u", "-S", self.socket, "-f", "/dev/null", *args],
                              env=self.env, capture_output=True, check=True,
                              timeout=COMMAND_TIMEOUT, text=True).stdout

    def close(self):
        """End every process of the pane's session, stop the server, and
        remove the folder and the socket in it."""
        if self.session is not None:
            LEFTOVERS.end("session", self.session)
        LEFTOVERS.end("tmux", self.socket)
        LEFTOVERS.end("folder", self.folder)

    def lines(self):
        """Every line of the pane, its history included, without the blank
        lines below the last one written."""
        lines = [line.rstrip() for line in self.tmux("capture-pane", "-p", "-S", "-").split("\n")]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def wait_until(self, what, condition):
        """Poll the screen until condition(lines) holds; fail on time-out."""
        wait_for(f"{what} showing", lambda: condition(self.lines()), self.timeout,
                 lambda: f"; the screen ends: {self.lines()[-5:]!r}")

    def wait_for_prompt(self, prompt, count):
        """Wait until 'prompt' has shown 'count' times, answers included, and
        the last time ends the screen, waiting for its answer."""
        self.wait_until(f"prompt {count} {prompt!r}", lambda lines: bool(lines)
                        and lines[-1].endswith(prompt)
                        and sum(prompt in line for line in lines) == count)

    def answer(self, script):
        """For each (prompt, count, answer) of 'script': wait until 'prompt'
        has shown 'count' times, then type 'answer' and Enter."""
        for prompt, count, answer in script:
            self.wait_for_prompt(prompt, count)
            self.type_line(answer)

    def type(self, *keys):
        """Send keys to the pane, as tmux send-keys names them."""
        self.tmux("send-keys", *keys)

    def type_line(self, text):
        """Type 'text' as it is, then Enter."""
        self.type("-l", text)
        self.type("Enter")

    def paste(self, text):
        """Paste 'text' into the pane in one piece, as a terminal pastes:
        its line breaks arrive as Enter."""
        self.tmux("set-buffer", "--", text)
        self.tmux("paste-buffer", "-d")

    def stty(self):
        """`stty -a` of the pane's terminal, read from outside the pane."""
        tty = self.tmux("display", "-p", "#{pane_tty}").strip()
        return subprocess.run(["stty", "-a", "-F", tty], capture_output=True, check=True,
                              timeout=COMMAND_TIMEOUT, text=True).stdout

    def path(self, name):
        """The path of the file 'name' in the pane's folder."""
        return os.path.join(self.folder, name)

    def result(self, name):
        """The content of the file 'name' in the pane's folder, or None if
        it is not there yet."""
        if not os.path.exists(self.path(name)):
            return None
        with open(self.path(name)) as f:
            return f.read()


class ProgramPane(Pane):
    """A pane that runs 'program' from a wrapper shell script, which records
    `stty -a` before and after and the exit status, then stays open."""

    def __init__(self, program, env=None, timeout=SCREEN_TIMEOUT, stty=None):
        """Start the pane; 'env' adds variables to the program's clean
        environment; 'stty' (a list of words) gives the terminal settings of
        its own first, as another program may have left them."""
        super().__init__(timeout)
        wrapper = self.path("wrapper.sh")
        with open(wrapper, "w") as f:
            if stty:
                f.write(f"{shlex.join(['stty', *stty])}\n")
            f.write(f"stty -a > {shlex.quote(self.path('before'))}\n"
                    f"{shlex.join(program.command)}\n"
                    "status=$?\n"
                    f"stty -a > {shlex.quote(self.path('after'))}\n"
                    f"echo $status > {shlex.quote(self.path('status'))}\n"
                    "exec sleep 600\n")
        self.start(["sh", wrapper], env)

    def wait_for_exit(self):
        """Wait for the wrapper to record the exit status; return it."""
        wait_for("the program's end", lambda: self.result("status") is not None, self.timeout)
        return int(self.result("status"))

    def quit_at_the_pause(self, key, pause_shown=lambda lines: lines[-1:] == [texts.PAUSE]):
        """Answer 0 at the menu and wait until pause_shown(lines) holds; fail
        unless the pause is still waiting a while later, and 'key' then ends
        the run with status 0."""
        self.type_line("0")
        self.wait_until("the pause", pause_shown)
        time.sleep(PAUSE_HOLDS)
        assert self.result("status") is None, "the pause waits for a key"
        self.type(key)
        status = self.wait_for_exit()
        assert status == 0, f"exit status {status}"


class Shell(Pane):
    """A pane running an interactive dash in the pane's folder, from which
    the program is started as a job. dash puts back no terminal settings of
    its own, so what the program leaves is what the next command gets."""

    def __init__(self):
        """Start the shell and wait for its prompt."""
        super().__init__()
        self.pid = None
        self.start(["dash", "-i"], env={"PS1": SHELL_PROMPT}, folder=self.folder)
        self.wait_until("the shell's prompt", lambda lines: lines[-1:] == [SHELL_PROMPT.strip()])

    def run_program(self, program):
        """Start 'program' as the shell's job, without core files (SIGQUIT
        would write one); wait for its menu. The shell works in the pane's
        folder, so a relative path to the program is made absolute."""
        first, *rest = program.command
        if os.sep in first:
            first = os.path.abspath(first)
        if os.path.exists(self.path("pid")):
            os.remove(self.path("pid"))  # an earlier run's
        with open(self.path("program.sh"), "w") as f:
            f.write(f"ulimit -c 0\necho $$ > pid\nexec {shlex.join([first, *rest])}\n")
        self.type_line("sh program.sh")
        wait_for("the program's process number", lambda: self.result("pid"))
        self.pid = int(self.result("pid"))
        self.wait_for_prompt(CHOICE_PROMPT, 1)

    def fresh_screen(self):
        """Clear the screen and its history, so that the next run is counted
        from the top (for a shell that runs the program more than once)."""
        self.type_line("printf '\\033[H\\033[2J'")
        self.wait_until("the cleared screen", lambda lines: lines[-1:] == [SHELL_PROMPT.strip()]
                        and "2J" in "".join(lines[-2:-1]))
        self.tmux("clear-history")
        self.wait_until("the cleared history",
                        lambda lines: lines == [SHELL_PROMPT.strip()])

    def recover(self):
        """After a run that went wrong: kill the program if it still runs (or
        is stopped), and give the terminal sane settings back if it was
        left in raw mode, as a user would, so that the shell serves the next
        run."""
        if self.pid is not None and self.running():
            os.kill(self.pid, signal.SIGKILL)
            self.wait_for_end()
        if is_raw(self.stty()):
            self.type_line("stty sane")
            wait_for("sane settings", lambda: not is_raw(self.stty()))

    def quit_to_the_pause(self):
        """Answer 0 and wait until the pause has the terminal in raw mode."""
        self.type_line("0")
        self.wait_until("the pause", lambda lines: lines[-1:] == [texts.PAUSE])
        wait_for("raw mode at the pause", lambda: is_raw(self.stty()))

    def running(self):
        """Whether the program is there and has not ended."""
        return process_state(self.pid) not in (None, "Z")

    def wait_for_end(self):
        """Wait until the program has ended, however it ended."""
        wait_for("the end of the program", lambda: not self.running())

    def status(self):
        """The shell's $? as it shows it on a line of its own."""
        def statuses():
            lines = (line.removeprefix(SHELL_PROMPT) for line in self.lines())
            return [line for line in lines if line.startswith("status ")]
        shown = len(statuses())
        self.type_line('echo "status $?"')
        wait_for("the shell's answer", lambda: len(statuses()) > shown)
        return int(statuses()[-1].split()[1])


# ============================ Fixtures for tests at a shell ==================
# A test file that imports these gets them as pytest fixtures.

def need_a_shell():
    """Skip without tmux or dash (fail in CI)."""
    skip_unless("tmux")
    skip_unless("dash")


@pytest.fixture
def shell():
    """A pane with an interactive dash of the test's own, gone at its end."""
    need_a_shell()
    with Shell() as shell:
        yield shell


@pytest.fixture(scope="module")
def module_shell():
    """One pane with an interactive dash for a whole table of runs, which
    would otherwise spend most of their time starting tmux."""
    need_a_shell()
    with Shell() as shell:
        yield shell


@pytest.fixture
def shared_shell(module_shell):
    """The module's shell with a clear screen; what a failed case leaves (the
    program running, the terminal raw) is mended after it."""
    module_shell.fresh_screen()
    yield module_shell
    module_shell.recover()


def at_the_pause(shell, first=None):
    """Read `stty -a`, run the shell command 'first' if given, start the
    program under test and answer 0; return the settings read, from before
    it all."""
    before = shell.stty()
    if first:
        shell.type_line(first)
    shell.run_program(under_test())
    shell.quit_to_the_pause()
    return before
