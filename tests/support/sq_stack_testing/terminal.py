"""A terminal of the test's own: a pseudo-terminal (pty) that the test
process opens and owns, the programs a test starts at it, and a model of
its screen (screen.Screen) that shows what a person there would read. It
knows no program's texts: the pause's steps are in pause.py.

The terminal:
    term = Terminal()           a new pty, 100 columns by 40 lines, whose
                                screen reads what reaches it as UTF-8, as
                                the programs started there write it under
                                their locale, C.UTF-8; Terminal(charset=
                                "GBK") as GBK, for a program started with
                                another locale (Program.terminal_charset)
    term.stty("-echo", ...)     settings of its own first, as another
                                program may have left them
    shell = Shell(folder)       a Terminal with an interactive dash on it,
                                working in 'folder', for job control;
                                name="bash" (or another of SHELLS) starts
                                that shell instead, with none of the
                                user's start-up files and the prompt "$ ";
                                env={...} adds to the shell's environment,
                                charset= as for a Terminal
    term.foreground()           the process group in its foreground

Starting a program, one way for all three places (each gives a Run):
    term.start(command)               on the terminal: standard input,
                                      output and error stream, and the
                                      program's controlling terminal, with
                                      the program in its foreground
    term.start(command, beside=True)  beside it: the terminal is standard
                                      input alone (as `sq_stack <
                                      /dev/pts/N` from another terminal) and
                                      not the controlling one; standard
                                      output and the error stream are pipes
                                      of the test's
    shell.start(command, line="{job} &")  as the shell's job, started by the
                                      shell line 'line' at {job}; typed="..."
                                      is typed right after the line
  with the same options for each, given by name after the command:
    ignore=[SIGINT, ...]   signals it starts with ignored
    block=[SIGTTOU, ...]   signals it starts with blocked
    own_session=True       in a session of its own, which has no
                           controlling terminal (beside it, else in a
                           process group of its own in the test's session)
    env={...}              variables added to its environment (a value
                           of None leaves the variable out)
    output=folder          standard output and the error stream to the
                           files out and err in 'folder'
    nonblocking=True       standard input left in non-blocking mode
  An option that is none of these, or a value of the wrong kind, fails the
  call at once, in the test's own process, naming it (start.checked).
  A program the test starts begins with every signal at its usual action
  and none blocked, as a shell starts a command; a job, with what its
  shell gave it. Neither writes a core file. Its environment is
  CLEAN_ENVIRONMENT, the sanitizers' options of the test's own environment
  (the asan preset's ASAN_OPTIONS, UBSAN_OPTIONS), and 'env'.

The run (Run):
    run.pid, run.terminal, run.start_settings (the terminal's, at the start)
    run.signal(sig), run.state() (S asleep, T stopped...), run.running()
    run.wait_for_end()   its exit status (-N for signal N) once it has
                         ended and, on the terminal, all its output has
                         arrived; a job's status is shell.status();
                         after="..." names what should end it
    run.finished()       the finished run with its output (pipes, files)

Reading and typing:
    term.lines()                  the screen's lines, as they show
    term.output                   every byte that has reached the terminal
    term.forget()                 the screen keeps only its last line
    term.wait_for(what, test)     wait until test() holds, reading meanwhile
    term.wait_for_prompt(p, n)    until prompt p has shown n times and ends
                                  the screen (counted since forget())
    term.type(text)               keys or a whole paste, as they are (ENTER,
                                  UP and ctrl("c") name a few); type_line
                                  adds Enter; answer([(prompt, n, text)...])
                                  types each after its prompt
    term.settings()               termios.tcgetattr of the pty now, also
                                  after its programs ended; is_raw(settings);
                                  modes.check_settings compares two by name
    shell.command(line)           a line for the shell, up to its next prompt
    shell.shown()                 the lines without the shell's prompt
    shell.status()                the shell's $? ($status in fish)
    shell.at_its_prompt()         wait until the shell waits at its prompt;
                                  the terminal's settings there

The end:
    term.hang_up()   close the pty's master side, as a window closes
    term.close()     hang up, end whatever is left of what it started

Every wait is program.wait_for: it fails after RUN_TIMEOUT, or sooner where
the test file's time runs short (program.wait_limit), saying what did not
happen, with the end of the screen; so does the end, should what the
terminal started not be gone by then. However many waits a test file
holds, they end well inside its ctest time limit, each with its message.

Nothing outlives the test: the test process holds the pty's master side
alone, so when it ends, even by kill -9, the kernel hangs the terminal up.
A session's leader on it gets SIGHUP and ends; the foreground job gets
SIGHUP when it does; a stopped job, orphaned, gets SIGHUP and SIGCONT; and
a job that ignores SIGHUP finds its reads and writes failing and ends. Only
a process that neither uses the terminal nor minds SIGHUP would stay; no
test starts one. A program that a test starts beside the terminal and stops
runs in a process group of its own in the test's session: the test's end
orphans that group, and the kernel sends its stopped member SIGHUP and
SIGCONT (in a session of its own, it would stay stopped)."""

import fcntl
import json
import os
import select
import shlex
import signal
import subprocess
import sys
import termios
import time

from sq_stack_testing import start
from sq_stack_testing.program import finish, process_state, run, wait_for, wait_until_asleep
from sq_stack_testing.screen import Screen

WIDTH, HEIGHT = 100, 40

# The only variables a process on the terminal sees, besides the sanitizers'
# options and those a test adds. A dumb terminal: programs that care send it
# no escape sequences.
CLEAN_ENVIRONMENT = {"TERM": "dumb", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"}
# The variables that set the sanitizers' options: a sanitizer build's
# program gets those of the test's own environment wherever it runs.
SANITIZER_OPTIONS = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")

# Keys as a terminal sends them.
ENTER = "\r"
UP = "\x1b[A"

# How long one look at the terminal waits for its output, in seconds.
READ_WAIT = 0.02


def ctrl(letter):
    """The key Ctrl-'letter'."""
    return chr(ord(letter.upper()) - ord("@"))


def is_raw(settings):
    """Whether termios 'settings' have no line editing and no echo."""
    return not settings[3] & (termios.ICANON | termios.ECHO)


def sanitizer_options():
    """The variables of SANITIZER_OPTIONS that the test's environment sets."""
    return {name: os.environ[name] for name in SANITIZER_OPTIONS if name in os.environ}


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
    start another meanwhile); fail, naming those left, should some still be
    there after program.wait_limit()."""
    def killed_all():
        members = session_members(session)
        for pid in members:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        return not members

    # A killed process is gone within a moment: look again soon.
    wait_for(f"the end of every process of session {session}", killed_all,
             seen=lambda: f"; left: {session_members(session)}",
             meanwhile=lambda: time.sleep(0.001))


# ============================ A program started at it ========================


class Run:
    """A program started at a terminal (see the module's description): a
    process of the test's ('process'), or a shell's job (None)."""

    def __init__(self, terminal, pid, start_settings, process=None, output=None):
        self.terminal = terminal
        self.pid = pid
        self.start_settings = start_settings
        self.process = process
        self.output = output  # the folder of its output files, or None

    def signal(self, sig):
        """Send signal 'sig' to the program."""
        os.kill(self.pid, sig)

    def state(self):
        """Its state as /proc shows it (program.process_state)."""
        if self.process is not None and self.process.returncode is not None:
            return None
        return process_state(self.pid)

    def running(self):
        """Whether it is there and has not ended."""
        return self.state() not in (None, "Z")

    def wait_for_end(self, after=""):
        """Wait until it has ended and, when its output goes to the
        terminal, until all of it has arrived there; its exit status (-N
        for a death by signal N), or None for a job (see Shell.status).
        'after' names what should have ended it, for a failure."""
        after = f" after {after}" if after else ""
        self.terminal.wait_for(f"the end of the program{after}", lambda: not self.running())
        if self.process is None:
            return None
        if self.process.stdout is None and self.output is None:
            self.terminal.wait_for(f"the end of the program's output{after}", self.terminal.ended)
        return self.process.wait()

    def finished(self):
        """Once it has ended: the finished run, with the output of its pipes
        or of its output files."""
        if self.output is None:
            return finish(self.process)
        status = self.wait_for_end()
        with open(os.path.join(self.output, "out"), "rb") as out, \
                open(os.path.join(self.output, "err"), "rb") as err:
            return subprocess.CompletedProcess(self.process.args, status, out.read(), err.read())


# ============================ The terminal ==================================


class Terminal:
    """A pseudo-terminal of the test's own; see the module's description.
    Used as a context manager, or closed with close()."""

    def __init__(self, charset="UTF-8"):
        """Open a new pty, whose screen reads the bytes that reach it and
        sends typed text in 'charset'. The test holds a descriptor of its
        far end until a program is started there, so that what is typed
        first waits for it; from then on its programs alone hold it, so that
        the output's end shows once they have all gone."""
        self.master, self.device_fd = os.openpty()
        self.device = os.ttyname(self.device_fd)
        termios.tcsetwinsize(self.master, (HEIGHT, WIDTH))
        os.set_blocking(self.master, False)
        self.charset = charset
        self.screen = Screen(charset)
        self.output = b""
        self.at_end = False  # all that holds the far end has closed it
        self.processes = []
        self.sessions = []

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def stty(self, *words):
        """Change the terminal's settings as `stty WORDS` does."""
        device = os.open(self.device, os.O_RDWR | os.O_NOCTTY)
        try:
            result = run(["stty", *words], stdin=device)
        finally:
            os.close(device)
        assert result.returncode == 0, f"stty {shlex.join(words)}: {result.stderr!r}"

    # ---------------------------------------------------------------- starting

    def start(self, command, *, beside=False, cwd=None, env=None, **options):
        """Start 'command' (a list of words) on the terminal or, with
        'beside', beside it, in 'cwd' or the test's own folder, with
        'env' added to its environment; the options are the module
        description's. Gives the Run."""
        options = start.checked(options, "Terminal.start")
        env = {name: value for name, value in
               {**CLEAN_ENVIRONMENT, **sanitizer_options(), **(env or {})}.items()
               if value is not None}
        output = options.get("output")
        own_session = options.get("own_session", False)
        controlling = not beside and not own_session
        device = os.open(self.device, os.O_RDWR | os.O_NOCTTY)
        try:
            if beside:
                streams = {"stdin": device, "stdout": subprocess.PIPE, "stderr": subprocess.PIPE,
                           "process_group": None if own_session else 0}
            else:
                streams = {"stdin": device, "stdout": device, "stderr": device,
                           "start_new_session": controlling}

            def prepare():
                if controlling:
                    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
                start.prepare(**options)

            before = self.settings()
            process = subprocess.Popen(command, env=env, cwd=cwd, preexec_fn=prepare,
                                       **streams)
        finally:
            os.close(device)
        self.let_go()
        self.processes.append(process)
        if not beside or own_session:
            self.sessions.append(process.pid)
        return Run(self, process.pid, before, process, output)

    def let_go(self):
        """Close the test's own descriptor of the far end, if it still has it."""
        if self.device_fd is not None:
            os.close(self.device_fd)
            self.device_fd = None

    # ---------------------------------------------------------------- output

    def pump(self, wait=READ_WAIT):
        """Take in what reaches the terminal within 'wait' seconds."""
        if self.at_end or self.master is None:
            return
        if not select.select([self.master], [], [], wait)[0]:
            return
        try:
            data = os.read(self.master, 65536)
        except BlockingIOError:
            return
        except OSError:  # EIO: nothing holds the far end any more
            self.at_end = True
            return
        self.output += data
        self.screen.feed(data)

    def ended(self):
        """Whether the output has ended: whatever held the far end has
        closed it, and all it wrote has been read; or the terminal has been
        hung up, and nothing more can be read."""
        self.pump(0)
        return self.at_end or self.master is None

    def wait_for(self, what, condition, seen=lambda: ""):
        """program.wait_for, taking in the terminal's output meanwhile; the
        failure shows what seen() tells, and the end of the screen."""
        wait_for(what, condition, meanwhile=self.pump,
                 seen=lambda: f"{seen()}; the screen ends: {self.screen.lines()[-5:]!r}")

    def wait_until_asleep(self, pid, what):
        """program.wait_until_asleep, taking in the terminal's output
        meanwhile."""
        wait_until_asleep(pid, what, wait=self.wait_for)

    def lines(self):
        """The screen's lines as shown now (see Screen.lines)."""
        self.pump(0)
        return self.screen.lines()

    def forget(self):
        """Count what follows alone: the screen keeps only its last line."""
        self.pump(0)
        self.screen.forget()

    def wait_for_prompt(self, prompt, count):
        """Wait until 'prompt' (without blanks at its ends) has shown 'count'
        times since the screen was last forgotten, answers included, and the
        last time ends the screen, waiting for its answer."""
        prompt = prompt.strip()

        def shown():
            lines = self.lines()
            return bool(lines) and lines[-1].endswith(prompt) \
                and sum(prompt in line for line in lines) == count
        self.wait_for(f"prompt {count} {prompt!r}", shown)

    def answer(self, script):
        """For each (prompt, count, answer) of 'script': wait until 'prompt'
        has shown 'count' times, then type 'answer' and Enter."""
        for prompt, count, answer in script:
            self.wait_for_prompt(prompt, count)
            self.type_line(answer)

    # ---------------------------------------------------------------- input

    def type(self, text):
        """Send 'text' (keys, or a whole paste) to the terminal at once."""
        data = text.encode(self.charset) if isinstance(text, str) else text
        while data:
            self.wait_for("room for the keys", lambda: select.select(
                [], [self.master], [], 0)[1])
            data = data[os.write(self.master, data):]

    def type_line(self, text):
        """Type 'text', then Enter."""
        self.type(text + ENTER)

    # ---------------------------------------------------------------- state

    def settings(self):
        """The terminal's settings now, as termios.tcgetattr gives them."""
        assert self.master is not None, "the terminal has been hung up"
        return termios.tcgetattr(self.master)

    def foreground(self):
        """The process group in the terminal's foreground now."""
        assert self.master is not None, "the terminal has been hung up"
        return os.tcgetpgrp(self.master)

    # ---------------------------------------------------------------- the end

    def hang_up(self):
        """Close the master side of the pty, as a terminal window that is
        closed: the kernel hangs the terminal up. Its settings can no
        longer be read."""
        if self.master is not None:
            os.close(self.master)
            self.master = None
        self.let_go()

    def close(self):
        """Hang up, end every process left in the sessions started here and
        every process started here, and wait for them and their pipes (see
        program.finish), each within program.wait_limit()."""
        self.hang_up()
        for session in self.sessions:
            end_session(session)
        for process in self.processes:
            if process.poll() is None:
                process.kill()
            finish(process)


# ============================ A shell on it =================================

SHELL_PROMPT = "$ "

# The launcher that gives a job the options of start (start.py).
LAUNCHER = [sys.executable, "-B", os.path.abspath(start.__file__)]


class ShellKind:
    """How a test starts one shell: 'command', interactive, reading none of
    the user's start-up files; 'env', the variables that give it the prompt
    SHELL_PROMPT, and 'files', those it reads for it instead (a name in the
    shell's folder, and its text; {folder} in 'env' names the folder);
    'status', the line that prints $? as "status N"; 'package', the Debian
    package that has it."""

    def __init__(self, command, package, env=None, files=None,
                 status='echo "status $?"'):
        self.command = command
        self.package = package
        self.env = env or {"PS1": SHELL_PROMPT}
        self.files = files or {}
        self.status = status


# The shells a test may start, by the name of their command. Each that has
# line editing of its own (all but dash; tcsh has it at a dumb terminal
# once its ~/.tcshrc sets 'edit') sets settings of its editor's while it
# reads a line, and gives its own back before it runs a command. mksh and
# ksh93 set their prompt for root themselves, and read it from the file
# that ENV names; tcsh from ~/.tcshrc, fish from a function that its
# command line defines. Every shell's HOME is its folder (Shell); fish
# keeps files in XDG_RUNTIME_DIR too (else in /tmp/fish.USER), the folder
# as well, so that it leaves nothing behind.
SHELLS = {
    "dash": ShellKind(["dash", "-i"], "dash"),
    "bash": ShellKind(["bash", "--norc", "--noprofile", "-i"], "bash"),
    "zsh": ShellKind(["zsh", "-f", "-i"], "zsh"),
    "mksh": ShellKind(["mksh", "-i"], "mksh", env={"ENV": "{folder}/.shrc"},
                      files={".shrc": f"PS1='{SHELL_PROMPT}'\n"}),
    "ksh93": ShellKind(["ksh93", "-i"], "ksh93u+m", env={"ENV": "{folder}/.shrc"},
                       files={".shrc": f"PS1='{SHELL_PROMPT}'\n"}),
    "busybox": ShellKind(["busybox", "sh", "-i"], "busybox",
                         env={"PS1": SHELL_PROMPT, "ENV": "/dev/null"}),
    "fish": ShellKind(["fish", "--no-config", "-i", "-C",
                       f"function fish_prompt; echo -n '{SHELL_PROMPT}'; end"], "fish",
                      env={"XDG_RUNTIME_DIR": "{folder}"}, status='echo "status $status"'),
    "tcsh": ShellKind(["tcsh", "-i"], "tcsh",
                      files={".tcshrc": f"set prompt='{SHELL_PROMPT}' edit\n"}),
}


class Shell(Terminal):
    """An interactive shell (dash, or another of SHELLS) on a terminal of its
    own, working in 'folder', from which programs start as its jobs. dash
    puts back no terminal settings of its own, so what a job leaves is what
    the next command gets; the others may (see SHELLS)."""

    def __init__(self, folder, env=None, charset="UTF-8", name="dash"):
        """Start the shell 'name', with the variables 'env' added to its
        environment, on a terminal that reads 'charset', and wait for its
        prompt."""
        super().__init__(charset)
        self.folder = folder
        self.name = name
        self.kind = SHELLS[name]
        for file, text in self.kind.files.items():
            with open(self.path(file), "w") as f:
                f.write(text)
        # Its home is its folder, where a shell writes its history and the
        # like, so that it leaves nothing in the user's.
        own = {"HOME": folder,
               **{key: value.format(folder=folder) for key, value in self.kind.env.items()}}
        self.leader = super().start(self.kind.command, env={**own, **(env or {})}, cwd=folder)
        self.job = None
        self.wait_for("the shell's prompt", lambda: self.lines()[-1:] == [SHELL_PROMPT.strip()])

    def path(self, name):
        """The path of the file 'name' in the shell's folder."""
        return os.path.join(self.folder, name)

    def start(self, command, *, line="{job}", typed="", env=None, **options):
        """Forget the screen, then start 'command' (a list of words) as a
        job: the shell line 'line' runs it where it says {job}, and 'typed'
        follows it at once, for whatever reads the terminal before the job
        does. The options are the module description's; 'env' adds to
        what the shell has, for the program alone. Wait until its process
        is there; give the Run."""
        options = start.checked(options, "Shell.start")
        first, *rest = command
        if os.sep in first:
            first = os.path.abspath(first)
        launch = [*LAUNCHER, json.dumps({"pid_file": self.path("pid"), "env": env or {},
                                         **options})]
        with open(self.path("job.sh"), "w") as f:
            # The signals the shell left ignored, read before Python starts.
            f.write(f'exec {shlex.join(launch)} "$(grep SigIgn /proc/$$/status)" '
                    f'{shlex.join([first, *rest])}\n')
        if os.path.exists(self.path("pid")):
            os.remove(self.path("pid"))  # an earlier job's
        before = self.settings()
        self.forget()
        self.type_line(line.format(job="sh job.sh"))
        self.type(typed)
        self.wait_for("the job's process number", lambda: os.path.exists(self.path("pid")))
        with open(self.path("pid")) as f:
            self.job = Run(self, int(f.read()), before, output=options.get("output"))
        return self.job

    def command(self, line):
        """Type the shell line 'line' at the shell's prompt and wait for its
        next prompt."""
        self.forget()
        self.type_line(line)
        self.wait_for_prompt(SHELL_PROMPT, 2)  # the line's own, and the next

    def at_its_prompt(self):
        """Wait until the shell shows its prompt at the end of the screen
        and sleeps, waiting for a line; the terminal's settings then, as
        the shell's line editor keeps them there."""
        self.wait_for("the shell's prompt", lambda: self.lines()[-1:] == [SHELL_PROMPT.strip()])
        self.wait_until_asleep(self.leader.pid, "the shell waiting at its prompt")
        return self.settings()

    def shown(self):
        """The screen's lines as shown now, without the shell's prompt
        before them."""
        return [line.removeprefix(SHELL_PROMPT) for line in self.lines()]

    def status(self):
        """The shell's $? as it prints it on a line of its own."""
        def statuses():
            return [line for line in self.shown() if line.startswith("status ")]
        shown = len(statuses())
        self.type_line(self.kind.status)
        self.wait_for("the shell's answer", lambda: len(statuses()) > shown)
        return int(statuses()[-1].split()[1])

    def recover(self):
        """After a run that went wrong: kill the job if it still runs (or is
        stopped), and give the terminal sane settings back if it was left
        without echo, as a user would, so that the shell serves the next
        run."""
        if self.job is not None and self.job.running():
            self.job.signal(signal.SIGKILL)
            self.job.wait_for_end()
        if is_raw(self.settings()):
            self.type_line("stty sane")
            self.wait_for("sane settings", lambda: not is_raw(self.settings()))
