"""The pause on the terminal it was given, with no shell in between: the test
opens a pseudo-terminal of its own and starts the program with the
terminal's far end as standard input, standard output and the error stream
being pipes of the test's.

In a session of its own (as under `setsid`, `su -c`, or `sq_stack <
/dev/pts/N` from another terminal) that terminal is not the program's
controlling terminal: no job control applies there, so the terminal is the
program's own, and the pause takes raw mode and gives it back, whatever
signal comes, as it does in the foreground of its controlling terminal.
Some cases make the terminal the controlling one of the program's session,
with the program in its foreground.

The terminal's settings are read from the test's own descriptor of it; what
the program is doing, from its process state. A hang-up is the test closing
its end of the terminal.

The last cases run the program as a job of an interactive dash on a
pseudo-terminal that pexpect spawns: stopped and sent to the background,
started there, and orphaned there."""

import errno
import fcntl
import os
import resource
import shlex
import signal
import subprocess
import termios
import time

import pexpect
import pytest

from sq_stack_testing.processes import process_state, wait_for
from sq_stack_testing.program import RUN_TIMEOUT, check_output, under_test
from sq_stack_testing.steps import end_at_value_step, quit_step, session
from sq_stack_testing.texts import PAUSE

# How long a pause that waits must go on waiting before the test says so.
PAUSE_HOLDS = 0.3  # seconds

READ_ERROR = "sq_stack: read error: "


def linux_only():
    if under_test().platform != "linux":
        pytest.skip("a POSIX terminal")


@pytest.fixture
def terminal():
    """A pseudo-terminal: (the test's end, the program's end). Both are
    closed after the test, unless the test has closed one itself."""
    linux_only()
    master, slave = os.openpty()
    ends = {"master": master, "slave": slave}
    yield ends
    for fd in ends.values():
        if fd is not None:
            os.close(fd)


def hang_up(terminal):
    """Close the test's end of the terminal: the program's end hangs up."""
    os.close(terminal["master"])
    terminal["master"] = None


def settings(terminal):
    """The terminal's settings now, as termios.tcgetattr gives them."""
    return termios.tcgetattr(terminal["slave"])


def is_raw(terminal_settings):
    """True for the pause's raw mode: no line editing, echo or signal keys."""
    return not terminal_settings[3] & (termios.ICANON | termios.ECHO | termios.ISIG)


def start(terminal, typed=b"0\n", own_session=True, controlling=False, ignored=(),
          nonblocking=False):
    """Start the program on the terminal, with 'typed' already typed there.
    'own_session': in a session of its own, without a controlling terminal,
    else in a process group of its own in the test's session; 'controlling':
    in a session of its own whose controlling terminal this one is, with the
    program in its foreground; 'ignored': signals it starts with ignored;
    'nonblocking': the terminal in non-blocking mode."""
    os.write(terminal["master"], typed)
    if nonblocking:
        os.set_blocking(terminal["slave"], False)

    def prepare():
        if controlling:
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        for sig in ignored:
            signal.signal(sig, signal.SIG_IGN)

    return subprocess.Popen(under_test().command, stdin=terminal["slave"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=own_session and not controlling,
                            process_group=None if own_session or controlling else 0,
                            preexec_fn=prepare)


def at_the_pause(terminal, process):
    """Wait until the program waits for its key: raw mode taken, and the
    program asleep in its read."""
    wait_for("raw mode at the pause",
             lambda: is_raw(settings(terminal)) or process.poll() is not None)
    assert process.poll() is None, "the pause waits for its key"
    wait_for("the program asleep at the pause", lambda: process_state(process.pid) == "S")


def finish(process):
    """Wait for the run to end; return its status, output and error stream.
    A run that does not end in time is killed, and the test fails."""
    try:
        stdout, stderr = process.communicate(timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        pytest.fail(f"the program did not end within {RUN_TIMEOUT} s")
    return process.returncode, stdout, stderr


@pytest.fixture
def run(terminal):
    """start(terminal, ...) for the test; whatever it started is killed and
    waited for after the test, should the test fail before the end."""
    started = []

    def run_on_terminal(**options):
        process = start(terminal, **options)
        started.append(process)
        return process

    yield run_on_terminal
    for process in started:
        if process.poll() is None:
            process.kill()
        process.communicate()


# ---------------------------------------------------------------- the key


# Each case: where the program runs, relative to the terminal, and the
# signals it starts with ignored.
KEY_CASES = [
    pytest.param({}, id="in a session of its own"),
    pytest.param({"ignored": [signal.SIGTTOU]}, id="in a session of its own, SIGTTOU ignored"),
    pytest.param({"own_session": False}, id="in the test's session"),
    pytest.param({"controlling": True}, id="in the foreground of its controlling terminal"),
    pytest.param({"controlling": True, "ignored": [signal.SIGTTOU]},
                 id="in the foreground of its controlling terminal, SIGTTOU ignored"),
]


@pytest.mark.parametrize("where", KEY_CASES)
def test_the_pause_waits_for_one_key_and_restores_the_terminal(terminal, run, where):
    """Standard output is a pipe, not the terminal: the pause still waits,
    since a person types at standard input."""
    before = settings(terminal)
    process = run(**where)
    at_the_pause(terminal, process)
    time.sleep(PAUSE_HOLDS)
    assert process.poll() is None, "the pause waits for its key"
    os.write(terminal["master"], b"x")
    status, stdout, stderr = finish(process)
    check_output(under_test(), session(quit_step()), stdout)
    assert (0, b"") == (status, stderr), "exit status and the error stream"
    assert before == settings(terminal), "the terminal's settings before and after"


# Each case: what is typed, ending with Ctrl-D at the start of a line, and
# what follows the first menu.
END_OF_INPUT = [
    pytest.param(b"\x04", quit_step(), id="at the menu"),
    pytest.param(b"1\n\x04", end_at_value_step(), id="at the value prompt"),
]


@pytest.mark.parametrize("typed, steps", END_OF_INPUT)
def test_ctrl_d_at_a_terminal_in_line_mode_ends_the_input(terminal, run, typed, steps):
    process = run(typed=typed)
    at_the_pause(terminal, process)
    os.write(terminal["master"], b"x")
    status, stdout, stderr = finish(process)
    check_output(under_test(), session(steps), stdout)
    assert (0, b"") == (status, stderr), "exit status and the error stream"


# ---------------------------------------------------------------- signals


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP],
                         ids=lambda sig: sig.name)
def test_a_signal_at_the_pause_restores_a_terminal_that_is_not_the_controlling_one(
        terminal, run, sig):
    before = settings(terminal)
    process = run()
    at_the_pause(terminal, process)
    os.kill(process.pid, sig)
    status, stdout, _ = finish(process)
    assert -sig == status, f"ended by {sig.name}"
    check_output(under_test(), session("\n" + PAUSE), stdout)
    assert before == settings(terminal), "the terminal's settings before and after"


# Each case: the terminal's mode; a pause on a terminal left non-blocking
# waits in poll, which the stop interrupts.
STOP_CASES = [
    pytest.param(False, id="blocking"),
    pytest.param(True, id="left non-blocking"),
]


@pytest.mark.parametrize("nonblocking", STOP_CASES)
def test_a_stop_restores_the_terminal_and_the_pause_waits_again_once_continued(
        terminal, run, nonblocking):
    """The program in a process group of its own in the test's session, so
    that SIGTSTP really stops it; the terminal is not its controlling one."""
    before = settings(terminal)
    process = run(own_session=False, nonblocking=nonblocking)
    at_the_pause(terminal, process)
    for _ in range(2):
        os.kill(process.pid, signal.SIGTSTP)
        wait_for("the program stopped", lambda: process_state(process.pid) == "T")
        assert before == settings(terminal), "the settings from before while stopped"
        os.kill(process.pid, signal.SIGCONT)
        at_the_pause(terminal, process)
        time.sleep(PAUSE_HOLDS)
        assert process.poll() is None, "the pause waits for its key again"
    os.write(terminal["master"], b"x")
    status, stdout, stderr = finish(process)
    check_output(under_test(), session(quit_step()), stdout)
    assert (0, b"") == (status, stderr), "exit status and the error stream"
    assert before == settings(terminal), "the terminal's settings before and after"


# ---------------------------------------------------------------- hang-ups


def test_a_read_at_the_pause_that_fails_is_reported(terminal, run):
    """SIGHUP ignored, as under nohup: the terminal hangs up while the pause
    waits in its read, which fails. The pause's line ends, then one line on
    the error stream, and the status is 1."""
    process = run(ignored=[signal.SIGHUP])
    at_the_pause(terminal, process)
    hang_up(terminal)
    status, stdout, stderr = finish(process)
    check_output(under_test(), session(quit_step()), stdout)
    assert READ_ERROR.encode() + b"Input/output error\n" == stderr, "one line on the error stream"
    assert 1 == status, "exit status"


def test_a_hang_up_that_reads_nothing_at_the_pause_ends_it_as_the_end_of_input(terminal, run):
    """The terminal hangs up while the program is stopped at the pause; once
    continued, its read starts again on the hung-up terminal and reads
    nothing: the end of input, not a failure."""
    process = run()
    at_the_pause(terminal, process)
    os.kill(process.pid, signal.SIGSTOP)
    wait_for("the program stopped", lambda: process_state(process.pid) == "T")
    hang_up(terminal)
    os.kill(process.pid, signal.SIGCONT)
    status, stdout, stderr = finish(process)
    check_output(under_test(), session(quit_step()), stdout)
    assert (0, b"") == (status, stderr), "exit status and the error stream"


# Each case: the terminal's mode at the menu, set by the test before the
# start, and how the program waits there for the next answer.
HANG_UP_AT_THE_MENU = [
    pytest.param(None, id="line mode, in its read"),
    pytest.param((0, 0), id="-icanon min 0 time 0, in poll"),
]


@pytest.mark.parametrize("min_time", HANG_UP_AT_THE_MENU)
def test_a_hang_up_at_the_menu_ends_the_input_and_the_pause_does_not_wait(
        terminal, run, min_time):
    """The terminal hangs up while the program waits at the menu: the input
    ends there; the pause finds no terminal to wait at."""
    if min_time is not None:
        mode = settings(terminal)
        mode[3] &= ~termios.ICANON
        mode[6][termios.VMIN], mode[6][termios.VTIME] = min_time
        termios.tcsetattr(terminal["slave"], termios.TCSANOW, mode)
    process = run(typed=b"")
    wait_for("the program waiting at the menu", lambda: process_state(process.pid) == "S")
    os.kill(process.pid, signal.SIGSTOP)
    wait_for("the program stopped", lambda: process_state(process.pid) == "T")
    hang_up(terminal)
    os.kill(process.pid, signal.SIGCONT)
    status, stdout, stderr = finish(process)
    check_output(under_test(), session(quit_step()), stdout)
    assert (0, b"") == (status, stderr), "exit status and the error stream"


def test_a_wait_that_poll_refuses_at_a_terminal_that_reads_nothing_yet_is_a_failed_read(
        terminal, run):
    """At -icanon min 0 time 0 a read returns at once with nothing, and the
    program waits in poll for the answer. With its limit of open descriptors
    lowered to 0 meanwhile, poll refuses the next wait: a failed read, which
    ends the input; the pause still waits for its key, and the status is 1."""
    mode = settings(terminal)
    mode[3] &= ~termios.ICANON
    mode[6][termios.VMIN], mode[6][termios.VTIME] = 0, 0
    termios.tcsetattr(terminal["slave"], termios.TCSANOW, mode)
    process = run(typed=b"")
    wait_for("the program waiting at the menu", lambda: process_state(process.pid) == "S")
    limit = resource.prlimit(process.pid, resource.RLIMIT_NOFILE)
    resource.prlimit(process.pid, resource.RLIMIT_NOFILE, (0, limit[1]))
    os.write(terminal["master"], b"1\n")
    at_the_pause(terminal, process)
    # Back, so that a coverage build can open its counters' files at the exit.
    resource.prlimit(process.pid, resource.RLIMIT_NOFILE, limit)
    os.write(terminal["master"], b"x")
    status, stdout, stderr = finish(process)
    check_output(under_test(), session(end_at_value_step()), stdout)
    assert (READ_ERROR + os.strerror(errno.EINVAL) + "\n").encode() == stderr, \
        "one line on the error stream"
    assert 1 == status, "exit status"


# ---------------------------------------------------------------- job control
#
# The program as a job of an interactive dash on a pseudo-terminal that the
# test spawns (pexpect), which is then the program's controlling terminal.
# The job starts as job.sh: it records the program's process number, then
# becomes the program, with its output and error stream in files.

SHELL_PROMPT = "$ "


@pytest.fixture
def dash(tmp_path):
    """An interactive dash at its first prompt, in 'tmp_path'; closed, with
    whatever still runs on its terminal, after the test."""
    linux_only()
    first, *rest = under_test().command
    (tmp_path / "job.sh").write_text(
        f"echo $$ > pid\nexec {shlex.join([os.path.abspath(first), *rest])} > out 2> err\n")
    child = pexpect.spawn("dash", ["-i"], cwd=str(tmp_path), timeout=RUN_TIMEOUT,
                          env={"PATH": "/usr/bin:/bin", "PS1": SHELL_PROMPT, "TERM": "dumb",
                               "HOME": str(tmp_path)})
    child.expect_exact(SHELL_PROMPT)
    yield child
    pid = job_pid(tmp_path, wait=False)
    child.close(force=True)
    if pid is not None and process_state(pid) not in ("", "Z"):
        os.kill(pid, signal.SIGKILL)


def job_pid(folder, wait=True):
    """The process number job.sh recorded in 'folder' (waiting for it)."""
    path = folder / "pid"
    if wait:
        wait_for("the job's process number", lambda: path.exists() and path.read_text())
    return int(path.read_text()) if path.exists() and path.read_text() else None


def shell_settings(dash):
    """The settings of the shell's terminal now."""
    return termios.tcgetattr(dash.child_fd)


def wait_for_raw_mode(dash, pid, when):
    """Wait until the job 'pid' has the shell's terminal in raw mode, 'when'
    (at the pause, after fg); fail at once should the job end instead."""
    wait_for(f"raw mode {when}",
             lambda: is_raw(shell_settings(dash)) or process_state(pid) in ("", "Z"))
    assert is_raw(shell_settings(dash)), f"the pause waits for its key {when}"


def last_status(dash):
    """The exit status of the shell's last command or job, as $? shows it."""
    dash.sendline('echo "status $?"')
    dash.expect(r"status (\d+)")
    status = int(dash.match.group(1))
    dash.expect_exact(SHELL_PROMPT)
    return status


def without_echo(terminal_settings):
    """'terminal_settings' as `stty -echo` leaves them."""
    changed = list(terminal_settings)
    changed[3] &= ~termios.ECHO
    return changed


def test_bg_at_the_pause_leaves_the_terminal_to_the_shell_until_fg(dash, tmp_path):
    """A stop at the pause, then bg: the job in the background leaves the
    shell's settings alone, also those the shell set after the stop, and its
    read there stops it again (SIGTTIN) without touching them; fg brings the
    pause and its raw mode back."""
    before = shell_settings(dash)
    dash.sendline("sh job.sh")
    pid = job_pid(tmp_path)
    dash.send("0\r")
    wait_for_raw_mode(dash, pid, "at the pause")
    os.kill(pid, signal.SIGTSTP)
    dash.expect_exact(SHELL_PROMPT)
    assert before == shell_settings(dash), "the settings from before while stopped"
    dash.sendline("stty -echo; bg")
    dash.expect_exact(SHELL_PROMPT)
    wait_for("stopped again by its read in the background", lambda: process_state(pid) == "T")
    assert without_echo(before) == shell_settings(dash), \
        "the shell's settings, the job in the background"
    dash.sendline("fg")
    wait_for_raw_mode(dash, pid, "after fg")
    dash.send("x")
    dash.expect_exact(SHELL_PROMPT)
    assert 0 == last_status(dash), "exit status"
    assert before == shell_settings(dash), "the settings before and after"
    check_output(under_test(), session(quit_step()), (tmp_path / "out").read_bytes())


def test_a_pause_that_starts_in_the_background_waits_for_fg(dash, tmp_path):
    """A job started in the background with SIGTTIN ignored: its read at the
    menu fails, so its input ends there; its pause is stopped by SIGTTOU
    when it sets the terminal, without touching it, and takes raw mode once
    brought to the foreground, where its interrupted setting is made again."""
    before = shell_settings(dash)
    dash.sendline("(trap '' TTIN; exec sh job.sh) &")
    dash.expect_exact(SHELL_PROMPT)
    pid = job_pid(tmp_path)
    wait_for("stopped by SIGTTOU at the pause", lambda: process_state(pid) == "T")
    assert before == shell_settings(dash), "the shell's settings, the job in the background"
    dash.sendline("fg")
    wait_for_raw_mode(dash, pid, "after fg")
    dash.send("x")
    dash.expect_exact(SHELL_PROMPT)
    assert 1 == last_status(dash), "exit status: the read at the menu failed"
    assert before == shell_settings(dash), "the settings before and after"
    check_output(under_test(), session(quit_step()), (tmp_path / "out").read_bytes())
    assert (READ_ERROR + "Input/output error\n").encode() == (tmp_path / "err").read_bytes()


def test_a_pause_in_an_orphaned_background_job_leaves_the_terminal_alone(dash, tmp_path):
    """A background job whose parent has gone, so that no shell of its
    session can bring it back: its reads fail, and the terminal refuses its
    settings; it neither waits nor changes them."""
    before = shell_settings(dash)
    dash.sendline("dash -c 'set -m; (sh job.sh; echo $? > status) &'")
    dash.expect_exact(SHELL_PROMPT)
    status = tmp_path / "status"
    wait_for("the job's end", lambda: status.exists() and status.read_text())
    assert "1\n" == status.read_text(), "exit status: the read at the menu failed"
    assert before == shell_settings(dash), "the shell's settings"
    check_output(under_test(), session(quit_step()), (tmp_path / "out").read_bytes())
    assert (READ_ERROR + "Input/output error\n").encode() == (tmp_path / "err").read_bytes()


def test_a_pause_sent_to_the_background_leaves_what_is_typed_to_the_shell(dash, tmp_path):
    """SIGTTIN and SIGTTOU ignored: a stop at the pause, then bg. The job's
    read in the background fails, so no key came, and what is typed for the
    shell's own `read` meanwhile must reach it whole."""
    before = shell_settings(dash)
    dash.sendline("trap '' TTIN TTOU")
    dash.expect_exact(SHELL_PROMPT)
    dash.sendline("sh job.sh")
    pid = job_pid(tmp_path)
    dash.send("0\r")
    wait_for_raw_mode(dash, pid, "at the pause")
    os.kill(pid, signal.SIGTSTP)
    dash.expect_exact(SHELL_PROMPT)
    # The shell's own settings for what comes next, which the job must leave
    # alone; the line is typed before the job goes on, and read by the
    # shell a second after.
    dash.send("stty -echo; bg; sleep 1; read x; echo \"x=[$x]\"\rhello world\r")
    dash.expect(r"x=\[([^$\]]*)\]")
    assert "hello world" == dash.match.group(1).decode(), "the line typed for the shell"
    wait_for("the job's end", lambda: process_state(pid) in ("", "Z"))
    assert without_echo(before) == shell_settings(dash), "the settings the shell set"
    assert (READ_ERROR + "Input/output error\n").encode() == (tmp_path / "err").read_bytes()


def test_a_job_in_the_background_leaves_the_line_being_typed_alone(dash, tmp_path):
    """SIGTTIN and SIGTTOU ignored, a job started in the background while
    the shell's `read` takes a line: the job's reads fail, so its pause has
    no terminal to wait at, and must not switch it to raw mode under the
    line being typed, whose BackSpace then edits it."""
    before = shell_settings(dash)
    dash.sendline("(trap '' TTIN TTOU; sleep 1; exec sh job.sh) & read x")
    dash.send("hellp")
    pid = job_pid(tmp_path)
    wait_for("the job's end", lambda: process_state(pid) in ("", "Z"))
    assert before == shell_settings(dash), "the shell's settings"
    dash.send("\x7fo world\r")
    dash.sendline('echo "x=[$x]"')
    dash.expect(r"x=\[([^$\]]*)\]")  # not the command's own echo
    assert "hello world" == dash.match.group(1).decode(), "the line typed for the shell"
