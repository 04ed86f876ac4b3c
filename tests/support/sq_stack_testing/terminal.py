"""A real terminal for the tests: a tmux server of the test's own, on a socket
in a temporary folder that goes when the test ends, with one pane of a fixed
size started from a clean environment. A test types keys into the pane and
reads its screen back. ProgramPane runs the program from a wrapper script
that records `stty -a` before and after and the exit status."""

import os
import shlex
import shutil
import subprocess
import tempfile
import time

WIDTH, HEIGHT = 100, 40
SCREEN_TIMEOUT = 10.0  # seconds to wait for something to show on the screen

# The only variables the pane's command sees, besides those a test adds.
CLEAN_ENVIRONMENT = {"TERM": "screen", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"}

# How long a pause must still be waiting before a test calls it waiting.
PAUSE_HOLDS = 1.0


def wait_for(what, condition, timeout=SCREEN_TIMEOUT, seen=lambda: ""):
    """Poll until condition() holds; on time-out fail, saying 'what' did not
    happen and adding what seen() tells of the state at that time."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {timeout} s{seen()}")
        time.sleep(0.05)


class Pane:
    """A tmux server of its own with one pane, and a temporary folder that
    holds the server's socket and whatever the test puts there."""

    def __init__(self, test, timeout=SCREEN_TIMEOUT):
        """Make the folder; 'test' stops the server and removes the folder
        when it ends. The pane starts with start()."""
        self.folder = tempfile.mkdtemp(prefix="sq-stack-tmux-")
        test.addCleanup(self.close)
        self.timeout = timeout
        self.socket = self.path("tmux.socket")
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("TMUX")}
        self.env["LANG"] = "C.UTF-8"

    def start(self, command, env=None, folder=None):
        """Start the server and the pane, which runs 'command' (a list of
        words) with only CLEAN_ENVIRONMENT and 'env', in 'folder' or else
        in the test's own working folder."""
        variables = [f"{k}={v}" for k, v in {**CLEAN_ENVIRONMENT, **(env or {})}.items()]
        self.tmux("new-session", "-d", "-x", str(WIDTH), "-y", str(HEIGHT),
                  "-c", folder or os.getcwd(),
                  shlex.join(["env", "-i", *variables, *command]))

    def tmux(self, *args):
        """Run one tmux command on this test's own server; return its output."""
        return subprocess.run(["tmux", "-u", "-S", self.socket, "-f", "/dev/null", *args],
                              env=self.env, capture_output=True, check=True, timeout=10,
                              text=True).stdout

    def close(self):
        """Stop the server, and with it what runs in the pane; remove the
        folder and the socket in it."""
        if os.path.exists(self.socket):
            subprocess.run(["tmux", "-S", self.socket, "kill-server"], env=self.env,
                           capture_output=True, check=False, timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)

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
                              timeout=10, text=True).stdout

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

    def __init__(self, test, program, env=None, timeout=SCREEN_TIMEOUT):
        super().__init__(test, timeout)
        wrapper = self.path("wrapper.sh")
        with open(wrapper, "w") as f:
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

    def check_the_pause_ends_at(self, test, key):
        """With the pause on the screen: fail 'test' unless it is still
        waiting a while later, and 'key' then ends the run with status 0."""
        time.sleep(PAUSE_HOLDS)
        test.assertIsNone(self.result("status"), "the pause waits for a key")
        self.type(key)
        test.assertEqual(0, self.wait_for_exit(), "exit status")
