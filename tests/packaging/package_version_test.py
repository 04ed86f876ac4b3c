"""The Debian package's version is the program's: debian/rules refuses,
before it does anything, a changelog entry whose upstream version is not
the VERSION that project() gives in CMakeLists.txt, and names the two. It
is tried on copies of the two files beside a changelog of the test's own,
with make's dry run, which reads the rules and runs nothing."""

import re
import shutil

import pytest

from sq_stack_testing.program import run
from sq_stack_testing.settings import setting

PROJECT_VERSION = re.compile(r"^project\(sq_stack VERSION ([0-9.]+) ", re.MULTILINE)


def program_version():
    """The VERSION given to project() in the project's CMakeLists.txt."""
    with open(setting("SQ_STACK_CMAKELISTS"), encoding="utf-8") as f:
        found = PROJECT_VERSION.search(f.read())
    assert found, f"no {PROJECT_VERSION.pattern} in {setting('SQ_STACK_CMAKELISTS')}"
    return found.group(1)


def next_patch(version):
    """'version' with its last number one higher: 1.0.0 gives 1.0.1."""
    *rest, last = version.split(".")
    return ".".join([*rest, str(int(last) + 1)])


def rules_on(version, folder):
    """`make -n clean` with debian/rules, in 'folder', a tree whose
    changelog's latest entry is for 'version': the finished run."""
    (folder / "debian").mkdir()
    shutil.copy(setting("SQ_STACK_DEBIAN_RULES"), folder / "debian" / "rules")
    shutil.copy(setting("SQ_STACK_CMAKELISTS"), folder / "CMakeLists.txt")
    (folder / "debian" / "changelog").write_text(
        f"sq-stack ({version}) unstable; urgency=medium\n\n  * A change.\n\n"
        f" -- Jane Doe <jane@example.org>  Tue, 22 Dec 2026 07:00:00 +0000\n", encoding="utf-8")
    return run(["make", "-f", "debian/rules", "-n", "clean"], cwd=folder, text=True)


@pytest.fixture(autouse=True)
def debian_tools():
    """Skip where there is no debian/, or none of Debian's tools that read
    debian/rules (dpkg-dev and make), which only a Debian build uses."""
    if not setting("SQ_STACK_DEBIAN_RULES", ""):
        pytest.skip("a tree without debian/ has no debian/rules")
    if not (shutil.which("dpkg-parsechangelog") and shutil.which("make")):
        pytest.skip("debian/rules is read by dpkg-dev's tools and make, which are not here")


def test_the_programs_own_version_builds(tmp_path):
    result = rules_on(program_version(), tmp_path)
    assert result.returncode == 0, result.stderr
    assert "dh clean" in result.stdout, "the rules went on to dh"


# Each case: the package version that a changelog entry gives, made from
# the program's.
OTHER_VERSIONS = [
    pytest.param(lambda v: f"{v}+nmu1", id="a non-maintainer upload's, dch --nmu"),
    pytest.param(next_patch, id="the next one, dch -i"),
    pytest.param(lambda v: f"1:{next_patch(v)}", id="another one after an epoch"),
]


@pytest.mark.parametrize("make_version", OTHER_VERSIONS)
def test_a_version_that_is_not_the_programs_is_refused(make_version, tmp_path):
    version = program_version()
    result = rules_on(make_version(version), tmp_path)
    assert result.returncode != 0, "refused"
    assert "dh clean" not in result.stdout, "refused before dh runs"
    upstream = make_version(version).split(":")[-1]
    assert (f"debian/changelog is for version {upstream}, but the program's, project() in "
            f"CMakeLists.txt, is {version}") in result.stderr, result.stderr
