"""The terminal tests' shells: an interactive shell on a terminal of the
test's own (terminal.Shell) that reads the program under test's texts, for
a program started as its job: dash, which puts back no terminal settings
of its own, or, where a test takes any_shell, each of the shells people
use (terminal.SHELLS); and locales that the system has, made for the
tests of the terminal's character set."""

import os
import subprocess

import pytest

from sq_stack_testing.program import under_test
from sq_stack_testing.settings import setting, skip_unless, skip_unless_found
from sq_stack_testing.terminal import SHELLS, Shell


def need_a_shell(name="dash"):
    """Skip without the shell 'name' (fail in CI)."""
    skip_unless(SHELLS[name].command[0])


@pytest.fixture
def shell(tmp_path):
    """A shell working in a folder of its own; gone at the test's end."""
    need_a_shell()
    with Shell(str(tmp_path), charset=under_test().terminal_charset) as shell:
        yield shell


@pytest.fixture(params=list(SHELLS))
def any_shell(request, tmp_path):
    """The shell fixture under each shell of terminal.SHELLS in turn (its
    name the case's id); a test parametrises any_shell indirectly for a few
    of them alone."""
    need_a_shell(request.param)
    with Shell(str(tmp_path), charset=under_test().terminal_charset,
               name=request.param) as shell:
        yield shell


@pytest.fixture(scope="module")
def module_shell(tmp_path_factory):
    """One shell for a whole table of runs, which would otherwise spend
    much of their time starting one."""
    need_a_shell()
    with Shell(str(tmp_path_factory.mktemp("shell")),
               charset=under_test().terminal_charset) as shell:
        yield shell


@pytest.fixture
def shared_shell(module_shell):
    """The module's shell; what a failed case leaves (the program running,
    the terminal raw) is mended after it."""
    yield module_shell
    module_shell.recover()


def a_held_shell(folder, name="dash"):
    """A Shell 'name' in 'folder' that a test can hold at the instant it
    takes its terminal back from a stopped job (SQ_STACK_HOLD_LIBRARY,
    hold_the_foreground.cpp): the file 'hold' in its folder holds it, 'held'
    shows up once it is held, and the file 'go' lets it go on."""
    need_a_shell(name)
    env = {"LD_PRELOAD": setting("SQ_STACK_HOLD_LIBRARY"), "SQ_STACK_HOLD": folder}
    return Shell(folder, env=env, charset=under_test().terminal_charset, name=name)


@pytest.fixture
def held_shell(tmp_path):
    """A dash that a test can hold (a_held_shell); gone at the test's end."""
    with a_held_shell(str(tmp_path)) as shell:
        yield shell


@pytest.fixture(params=list(SHELLS))
def held_any_shell(request, tmp_path):
    """held_shell under each shell of terminal.SHELLS, as any_shell."""
    with a_held_shell(str(tmp_path), request.param) as shell:
        yield shell


# The sources of the zh_CN locale, from which localedef makes it in any
# character set (Debian's locales package).
ZH_CN_SOURCE = "/usr/share/i18n/locales/zh_CN"


@pytest.fixture(scope="module")
def made_locales(tmp_path_factory):
    """A folder of locales made for the tests, so that a program given it as
    LOCPATH has them whether or not the system does: zh_CN.GBK, and
    zh_CN_plain, a UTF-8 locale whose name says nothing of its set."""
    skip_unless_found("locales (the zh_CN locale's sources)", os.path.exists(ZH_CN_SOURCE))
    folder = tmp_path_factory.mktemp("locales")
    for name, charset in (("zh_CN.GBK", "GBK"), ("zh_CN_plain", "UTF-8")):
        subprocess.run(["localedef", "-i", "zh_CN", "-f", charset, str(folder / name)],
                       check=True, capture_output=True)
    return str(folder)
